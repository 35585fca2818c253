// The page's side of the web machine: the canvas, the keyboard, the clock and
// the two ways the program gives the browser its turn.

mergeInto(LibraryManager.library, {
  $vantoliPage: {
    running: false,
    context: null,
    image: null,
    words: null,
    palette: null,
    wake: null,
    channel: null,
    firstFrameMs: 0,

    // A test-only query parameter; the normal page has none.
    parameter: function(name) {
      return new URLSearchParams(window.location.search).get(name);
    },

    // What the demo is doing, for a reader of the page (and its tests):
    // running, waiting (for a key) or ended.
    show: function(state) {
      document.body.dataset.state = state;
    },

    onKeyDown: function(event) {
      if (!vantoliPage.running || event.metaKey || event.isComposing) return;
      var altGraph = event.getModifierState && event.getModifierState('AltGraph');
      var text = _web_key_text();
      stringToUTF8(event.key || '', text, 64);
      stringToUTF8(event.code || '', text + 64, 64);
      var taken = _web_key_down(event.shiftKey ? 1 : 0, event.ctrlKey && !altGraph ? 1 : 0,
                                event.altKey && !altGraph ? 1 : 0);
      if (!taken) return;
      event.preventDefault();
      var wake = vantoliPage.wake;
      if (wake) {
        vantoliPage.wake = null;
        vantoliPage.show('running');
        Promise.resolve().then(function() { wake(); });
      }
    },
  },

  web_page_start__deps: ['$vantoliPage'],
  web_page_start: function(palette) {
    var canvas = document.getElementById('screen');
    vantoliPage.context = canvas.getContext('2d', {alpha: false});
    vantoliPage.image = vantoliPage.context.createImageData(640, 480);
    vantoliPage.words = new Uint32Array(vantoliPage.image.data.buffer);
    // Canvas pixels are bytes R, G, B, A: a little-endian word 0xAABBGGRR.
    vantoliPage.palette = new Uint32Array(16);
    for (var i = 0; i < 16; i++) {
      var rgb = HEAPU32[(palette >> 2) + i];
      vantoliPage.palette[i] = 0xFF000000 | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
    vantoliPage.channel = new MessageChannel();
    vantoliPage.running = true;
    vantoliPage.show('running');
    window.addEventListener('keydown', vantoliPage.onKeyDown);
    canvas.focus();
  },

  web_now_ms: function() {
    return performance.now();
  },

  web_clock_hundredths__deps: ['$vantoliPage'],
  web_clock_hundredths: function() {
    var fixed = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(vantoliPage.parameter('test-clock') || '');
    if (fixed && +fixed[1] < 24 && +fixed[2] < 60 && +fixed[3] < 60)
      return ((+fixed[1] * 60 + +fixed[2]) * 60 + +fixed[3]) * 100 + +fixed[4];
    var now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
           Math.floor(now.getMilliseconds() / 10);
  },

  web_hold_after_globes__deps: ['$vantoliPage'],
  web_hold_after_globes: function() {
    var globes = /^\d{1,9}$/.exec(vantoliPage.parameter('test-hold-after-globes') || '');
    return globes ? +globes[0] : 0;
  },

  web_present__deps: ['$vantoliPage'],
  web_present: function(pixels) {
    var indices = HEAPU8.subarray(pixels, pixels + 640 * 480);
    var words = vantoliPage.words, palette = vantoliPage.palette;
    for (var i = 0; i < 640 * 480; i++) words[i] = palette[indices[i] & 15];
    vantoliPage.context.putImageData(vantoliPage.image, 0, 0);
    if (!vantoliPage.firstFrameMs) {
      vantoliPage.firstFrameMs = performance.now();
      window.vantoliFirstFrameMs = vantoliPage.firstFrameMs;
    }
  },

  // A message to our own port comes back as the next task, without the
  // clamping that nested timers get. A hidden page shows no frames, so there
  // the demo sleeps until the page is shown again.
  web_yield__deps: ['$vantoliPage'],
  web_yield: function() {
    Asyncify.handleSleep(function(wakeUp) {
      if (document.hidden) {
        var shown = function() {
          if (document.hidden) return;
          document.removeEventListener('visibilitychange', shown);
          wakeUp();
        };
        document.addEventListener('visibilitychange', shown);
        return;
      }
      vantoliPage.channel.port1.onmessage = function() { wakeUp(); };
      vantoliPage.channel.port2.postMessage(0);
    });
  },

  web_wait_for_key__deps: ['$vantoliPage'],
  web_wait_for_key: function() {
    Asyncify.handleSleep(function(wakeUp) {
      vantoliPage.show('waiting');
      vantoliPage.wake = wakeUp;
    });
  },

  web_program_ended__deps: ['$vantoliPage'],
  web_program_ended: function(message) {
    vantoliPage.running = false;
    window.removeEventListener('keydown', vantoliPage.onKeyDown);
    document.getElementById('ended-text').textContent =
      message ? 'The demo stopped: ' + UTF8ToString(message) + '.' : 'The demo has ended.';
    document.getElementById('screen').hidden = true;
    document.getElementById('ended').hidden = false;
    document.getElementById('again').focus();
    vantoliPage.show('ended');
  },
});
