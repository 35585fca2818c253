// Writes a duration into a WebM file that lacks one, as a browser's recorder
// writes it: the recorder streams its clusters and never comes back to the
// segment's Info, so players can show no length and cannot seek. The Duration
// element (in units of the Info's TimecodeScale, nanoseconds by default) goes
// at the end of the Info, whose size is written again; nothing after the Info
// needs to move its references, since a recorder's file holds no seek index.
// A file this cannot read is returned as it came.

// eslint-disable-next-line no-unused-vars
function webmWithDuration(bytes, milliseconds) {
  var ids = { ebml: 0x1a45dfa3, segment: 0x18538067, info: 0x1549a966, cluster: 0x1f43b675,
              seekHead: 0x114d9b74, cues: 0x1c53bb6b, timecodeScale: 0x2ad7b1, duration: 0x4489 };

  // An element's ID (its marker bits kept) at `at`: { value, length }, or null.
  var readId = function(at) {
    if (at >= bytes.length) return null;
    var first = bytes[at], length = first >= 0x80 ? 1 : first >= 0x40 ? 2 : first >= 0x20 ? 3 : first >= 0x10 ? 4 : 0;
    if (!length || at + length > bytes.length) return null;
    var value = 0;
    for (var i = 0; i < length; i++) value = value * 256 + bytes[at + i];
    return { value: value, length: length };
  };
  // A size (its marker bit taken off) at `at`: { value, length, unknown }, or null.
  var readSize = function(at) {
    if (at >= bytes.length) return null;
    var first = bytes[at], length = 1;
    while (length <= 8 && !(first & (0x100 >> length))) length++;
    if (length > 8 || at + length > bytes.length) return null;
    var value = first & (0xff >> length), allOnes = value === (0xff >> length);
    for (var i = 1; i < length; i++) {
      value = value * 256 + bytes[at + i];
      allOnes = allOnes && bytes[at + i] === 0xff;
    }
    return { value: value, length: length, unknown: allOnes };
  };
  // The element at `at`: its ID, where its data starts and ends; null where
  // the file ends inside its header.
  var element = function(at) {
    var id = readId(at);
    var size = id && readSize(at + id.length);
    if (!size) return null;
    var start = at + id.length + size.length;
    return { id: id.value, at: at, sizeAt: at + id.length, size: size, start: start,
             end: size.unknown ? bytes.length : start + size.value };
  };

  var header = element(0);
  if (!header || header.id !== ids.ebml || header.end > bytes.length) return bytes;
  var segment = element(header.end);
  if (!segment || segment.id !== ids.segment) return bytes;
  var info = null;
  for (var at = segment.start; at < segment.end;) {
    var child = element(at);
    if (!child || child.size.unknown || child.id === ids.cluster) break;
    // An index of positions would be wrong once the Info grows.
    if (child.id === ids.seekHead || child.id === ids.cues) return bytes;
    if (child.id === ids.info) {
      info = child;
      break;
    }
    at = child.end;
  }
  if (!info || info.end > bytes.length) return bytes;

  var scale = 1000000;
  for (var inner = info.start; inner < info.end;) {
    var field = element(inner);
    if (!field || field.end > info.end) return bytes;
    if (field.id === ids.duration) return bytes;  // it has one already
    if (field.id === ids.timecodeScale && field.size.value >= 1 && field.size.value <= 8) {
      scale = 0;
      for (var i = field.start; i < field.end; i++) scale = scale * 256 + bytes[i];
      if (!scale) return bytes;
    }
    inner = field.end;
  }

  // Duration: ID 44 89, size 8, a big-endian double.
  var duration = new Uint8Array(11);
  duration.set([0x44, 0x89, 0x88]);
  new DataView(duration.buffer).setFloat64(3, milliseconds * 1e6 / scale);
  // The Info's new size, in eight bytes: room for any size.
  var newSize = info.end - info.start + duration.length;
  var sizeField = new Uint8Array(8);
  sizeField[0] = 0x01;
  for (var k = 7, rest = newSize; k >= 1; k--, rest = Math.floor(rest / 256)) sizeField[k] = rest % 256;
  var grows = duration.length + sizeField.length - info.size.length;

  // A segment of known size grows as much, in a size field as long as before.
  var segmentSize = null;
  if (!segment.size.unknown) {
    var total = segment.size.value + grows;
    if (total >= Math.pow(2, 7 * segment.size.length) - 1) return bytes;
    segmentSize = new Uint8Array(segment.size.length);
    for (var j = segment.size.length - 1, left = total; j >= 0; j--, left = Math.floor(left / 256))
      segmentSize[j] = left % 256;
    segmentSize[0] |= 0x100 >> segment.size.length;
  }

  var out = new Uint8Array(bytes.length + grows);
  out.set(bytes.subarray(0, info.sizeAt), 0);
  if (segmentSize) out.set(segmentSize, segment.sizeAt);
  out.set(sizeField, info.sizeAt);
  out.set(bytes.subarray(info.start, info.end), info.sizeAt + sizeField.length);
  out.set(duration, info.sizeAt + sizeField.length + (info.end - info.start));
  out.set(bytes.subarray(info.end), info.end + grows);
  return out;
}

if (typeof module !== 'undefined') module.exports = { webmWithDuration: webmWithDuration };
