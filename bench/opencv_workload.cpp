/*
 * Draws the benchmark's globes with OpenCV on an image of one byte a pixel, each byte a colour
 * index. A shared base paints the sky, the stars and the curves, and leaves to each variant how
 * the disc under a globe is wiped. Calling start comes first: it allocates the image, points the
 * polyline tables at their curves and lets the variant prepare. Later calls of draw_globes carry
 * on with the same globe source and image, and picture copies the result out.
 */
#include "bench/workload.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace vantoli::bench {

namespace {

// The globe workload on an 8-bit OpenCV image; the two variants differ in how
// the disc is wiped.
class OpenCvGlobes : public Contender {
public:
    void start() override
    {
        m_source = GlobeSource();
        // An image that already has this size and type is reused, old pixels and all, so the fill
        // on the next line is needed at every start.
        m_image.create(kHeight, kWidth, CV_8UC1);
        m_image.setTo(cv::Scalar(1));
        for (int star = 0; star < 250; ++star) {
            const Vertex at = m_source.next_star();
            m_image.at<std::uint8_t>(at.y, at.x) = 11;
        }
        // The pointers lead into this object's own arrays. draw_globe overwrites the points in
        // place, so they need no renewal per globe.
        for (std::size_t curve = 0; curve < m_curves.size(); ++curve)
            m_curve_starts[curve] = m_curves[curve].data();
        m_curve_sizes.fill(31);
        // Before the first globe, because wipe may need what prepare sets up.
        prepare();
        draw_globe(m_source.next_globe());
    }

    void draw_globes(int count) override
    {
        for (int i = 0; i < count; ++i)
            draw_globe(m_source.next_globe());
    }

    std::vector<std::uint8_t> picture() const override
    {
        // One plain range is enough because create allocates the rows without gaps between them.
        return std::vector<std::uint8_t>(m_image.datastart, m_image.dataend);
    }

protected:
    virtual void prepare() {}
    virtual void wipe(cv::Point center, int radius) = 0;

    cv::Mat m_image;

private:
    // Each curve is one polyline through its 31 vertices.
    void draw_globe(const Globe& globe)
    {
        wipe({to_pixel(globe.center_x), to_pixel(globe.center_y)}, to_pixel(globe.radius));
        const cv::Scalar colour(globe.colour);
        m_image.at<std::uint8_t>(globe.first_start.y, globe.first_start.x) = static_cast<std::uint8_t>(globe.colour);
        m_image.at<std::uint8_t>(globe.second_start.y, globe.second_start.x) = static_cast<std::uint8_t>(globe.colour);
        // There are 16 x 31 = 496 slots: n = 31 is the first point of the second curve, n = 495
        // the last point of the last.
        for (std::size_t n = 0; n < kSegmentsPerGlobe; ++n)
            m_curves[n / 31][n % 31] = {globe.vertices[n].x, globe.vertices[n].y};
        cv::polylines(m_image, m_curve_starts.data(), m_curve_sizes.data(), static_cast<int>(m_curves.size()), false,
                      colour, 1, cv::LINE_8);
    }

    GlobeSource m_source;
    std::array<std::array<cv::Point, 31>, 16> m_curves{};
    std::array<const cv::Point*, 16> m_curve_starts{};
    std::array<int, 16> m_curve_sizes{};
};

// Filled circles: a grey disc, then a blue one.
class OpenCvFilled final : public OpenCvGlobes {
public:
    const char* name() const override { return "OpenCV filled circles + polylines"; }
    const char* key() const override { return "opencv-filled"; }

private:
    void wipe(cv::Point center, int radius) override
    {
        cv::circle(m_image, center, radius, cv::Scalar(8), cv::FILLED, cv::LINE_8);
        cv::circle(m_image, center, radius, cv::Scalar(1), cv::FILLED, cv::LINE_8);
    }
};

// The program's way: a ring, then a fill from the centre bounded by it, twice.
// OpenCV's fill takes its border from a mask, so the ring goes there too.
class OpenCvFloodFill final : public OpenCvGlobes {
public:
    const char* name() const override { return "OpenCV circle + flood fill"; }
    const char* key() const override { return "opencv-flood"; }

private:
    void prepare() override { m_mask = cv::Mat::zeros(kHeight + 2, kWidth + 2, CV_8UC1); }

    void wipe(cv::Point center, int radius) override
    {
        // The mask is shifted by one pixel, so the box leaves a margin of one around the ring: for
        // centre 320 and radius 90 it covers 230 to 412, the ring 231 to 411.
        const cv::Rect box(center.x - radius, center.y - radius, 2 * radius + 3, 2 * radius + 3);
        for (const int colour : {8, 1}) {
            // The fill marks what it painted in the mask; left there, the grey marks would stop
            // the blue fill.
            m_mask(box).setTo(cv::Scalar(0));
            cv::circle(m_mask, center + cv::Point(1, 1), radius, cv::Scalar(1), 1, cv::LINE_8);
            cv::circle(m_image, center, radius, cv::Scalar(colour), 1, cv::LINE_8);
            // A tolerance of 255 both ways accepts any pixel value, so only the mask bounds the
            // fill. Four-way connection keeps it from slipping through the ring's diagonal steps.
            cv::floodFill(m_image, m_mask, center, cv::Scalar(colour), nullptr, cv::Scalar(255), cv::Scalar(255),
                          4 | cv::FLOODFILL_FIXED_RANGE);
        }
    }

    cv::Mat m_mask;
};

}  // namespace

std::unique_ptr<Contender> make_opencv_filled()
{
    return std::make_unique<OpenCvFilled>();
}

std::unique_ptr<Contender> make_opencv_flood_fill()
{
    return std::make_unique<OpenCvFloodFill>();
}

}  // namespace vantoli::bench
