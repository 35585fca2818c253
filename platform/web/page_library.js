// The page's side of the web machine: the canvas, the keyboard, taps and the
// on-screen keys, the pause and the end as the page shows them, the speed
// choice, full screen, the pointer, saving a picture or a clip, the screen wake
// lock, the clock and the two ways the program gives the browser its turn.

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
    speed: null,
    // "watch": two globes a second, the pace a person can follow.
    defaultSpeed: 2,
    refusal: '',
    // Called after the visitor chooses another speed, for a machine that
    // sleeps on the pace and must wake to read it again.
    onSpeedChange: null,
    wakeLock: null,
    wakeLockPending: false,
    title: '',
    pointerTimer: 0,
    barTimer: 0,
    recorder: null,
    // Sleeps in the browser until `start`'s wake-up is called (with the
    // value the program's call returns): under Asyncify by unwinding the
    // program's stack, in the fast build by handing the browser a promise
    // that the page's loader made the import suspend on.
    sleep: function(start) {
#if ASYNCIFY
      return Asyncify.handleSleep(start);
#else
      return new Promise(start);
#endif
    },

    // A press on the screen, whose click is the screen's even where the
    // press ended the demo and put "Start again" under the finger.
    pressOnScreen: false,

    // A parameter of the address: the speed, or one of the tests' own.
    parameter: function(name) {
      return new URLSearchParams(window.location.search).get(name);
    },

    // What the demo is doing, for a reader of the page (and its tests):
    // running, waiting (for a key) or ended; and whether the wait is F2's
    // pause, which the tab's title, the F2 button and a line under the screen
    // then show.
    show: function(state, paused) {
      document.body.dataset.state = state;
      paused = !!paused;
      document.title = paused ? 'vantoli — paused' : vantoliPage.title;
      document.querySelector('#keys button[data-key="F2"]').setAttribute('aria-pressed', paused ? 'true' : 'false');
      document.getElementById('paused').hidden = !paused;
      document.getElementById('help').hidden = paused;
      document.getElementById('pause-strip').hidden = !paused;
      vantoliPage.updatePointer();
      vantoliPage.updateWakeLock();
    },

    // Gives the key with this KeyboardEvent key and code to the demo, waking
    // it if it waits; whether the demo took it.
    deliver: function(key, code, shift, ctrl, alt, meta) {
      if (!vantoliPage.running) return false;
      var text = _web_key_text();
      stringToUTF8(key, text, 64);
      stringToUTF8(code, text + 64, 64);
      if (!_web_key_down(shift ? 1 : 0, ctrl ? 1 : 0, alt ? 1 : 0, meta ? 1 : 0)) return false;
      var wake = vantoliPage.wake;
      if (wake) {
        vantoliPage.wake = null;
        vantoliPage.show('running');
        Promise.resolve().then(function() { wake(); });
      }
      return true;
    },

    // The keys that work one of the page's controls while it has the focus:
    // a button's, and the speed choice's.
    isControlKey: function(event) {
      var target = event.target;
      if (!target || !target.closest || !target.closest('#bar')) return false;
      if (event.key === 'Enter' || event.key === ' ') return true;
      return target.tagName === 'SELECT' &&
             /^(ArrowUp|ArrowDown|ArrowLeft|ArrowRight|Home|End|PageUp|PageDown)$/.test(event.key);
    },

    // Keys the demo takes are kept from the browser; so are F1 and F2 once it
    // has ended, which browsers would take for their help.
    onKeyDown: function(event) {
      if (event.isComposing || vantoliPage.isControlKey(event)) return;
      var altGraph = event.getModifierState && event.getModifierState('AltGraph');
      if (vantoliPage.deliver(event.key || '', event.code || '', event.shiftKey, event.ctrlKey && !altGraph,
                              event.altKey && !altGraph, event.metaKey) ||
          (!vantoliPage.running && (event.key === 'F1' || event.key === 'F2')))
        event.preventDefault();
    },

    // A tap or a click on the screen is the page's own input: while the
    // program waits for a key (the title, a pause, the farewell) it is that
    // key, Space; while the globes run it is nothing.
    onScreenPointer: function(event) {
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      vantoliPage.pressOnScreen = true;
      event.target.focus();
      if (document.body.dataset.state === 'waiting') vantoliPage.deliver(' ', 'Space', false, false, false, false);
    },

    // The pointer hides over the picture after 2 s without moving while the
    // globes run, and comes back when it moves or the globes stop.
    updatePointer: function() {
      var canvas = document.getElementById('screen');
      clearTimeout(vantoliPage.pointerTimer);
      canvas.classList.remove('no-pointer');
      if (document.body.dataset.state !== 'running') return;
      vantoliPage.pointerTimer = setTimeout(function() {
        if (document.body.dataset.state === 'running') canvas.classList.add('no-pointer');
      }, 2000);
    },

    // The on-screen keys press the keyboard's. After a tap or a click the
    // keyboard goes back to the screen; a key that pressed the button keeps it.
    onKeyButton: function(event) {
      var button = event.currentTarget;
      vantoliPage.deliver(button.dataset.key, button.dataset.key === ' ' ? 'Space' : button.dataset.key,
                          false, false, false, false);
      if (event.detail !== 0) document.getElementById('screen').focus();
    },

    setKeysEnabled: function(enabled) {
      document.querySelectorAll('#keys button').forEach(function(button) { button.disabled = !enabled; });
    },

    // Reads a text by one of the program's own rules (web_parse_speed,
    // web_parse_clock): what the rule makes of it, or null and the rule, in
    // plain words, in vantoliPage.refusal. A text too long for the module's
    // memory is refused with the rule, as one that breaks it: an address of
    // any length gives a note, never a stop.
    parseWith: function(parse, text) {
      var size = lengthBytesUTF8(text);
      var copy = _malloc(size + 1);
      var value = -1;
      if (copy) {
        stringToUTF8(text, copy, size + 1);
        value = parse(copy, size);
        _free(copy);
        if (value >= 0) return value;
      } else {
        parse(0, 0);  // the empty text, which both rules refuse: their rule
      }
      vantoliPage.refusal = UTF8ToString(_web_refusal());
      return null;
    },

    // A value of the address as a note shows it: in quotes, a control or
    // direction character written as its code, and cut after 40 characters.
    quoted: function(text) {
      var characters = Array.from(text);
      var shown = characters.slice(0, 40).map(function(character) {
        var code = character.codePointAt(0);
        var hidden = code < 0x20 || (code >= 0x7f && code < 0xa0) || (code >= 0xd800 && code < 0xe000) ||
                     /[\u061c\u200b-\u200f\u2028-\u202e\u2060-\u2069\ufeff]/.test(character);
        return hidden ? '\\u' + code.toString(16).toUpperCase().padStart(4, '0') : character;
      }).join('');
      return '\u201c' + shown + (characters.length > 40 ? '\u2026' : '') + '\u201d';
    },

    // Says on the page why a parameter of the address was not taken: `name`'s
    // value is not used, it must be what its rule says; `then` says what the
    // page does instead.
    addNote: function(name, text, then) {
      var note = document.getElementById('note');
      var line = 'The address\'s ' + name + ' ' + vantoliPage.quoted(text) + ' is not used: the ' + name +
                 ' must be ' + vantoliPage.refusal + (then ? '; ' + then : '') + '.';
      note.textContent = (note.textContent ? note.textContent + ' ' : '') + line;
      note.hidden = false;
    },

    // The clock of the address, read once as the page starts: hundredths of a
    // second since midnight, or null for none or a bad one (with a note).
    clock: undefined,
    initClock: function() {
      if (vantoliPage.clock !== undefined) return;
      var text = vantoliPage.parameter('clock');
      vantoliPage.clock = text === null ? null : vantoliPage.parseWith(_web_parse_clock, text);
      if (text !== null && vantoliPage.clock === null)
        vantoliPage.addNote('clock', text, 'the stars come from the time of day');
    },

    // Reads the speed from the address once by --speed's rule (a bad one is
    // the default, and a note says so), shows it in the choice (adding an
    // entry for a speed of its own) and follows the visitor's choices.
    initSpeed: function() {
      if (vantoliPage.speed !== null) return;
      var text = vantoliPage.parameter('speed');
      var speed = text === null ? null : vantoliPage.parseWith(_web_parse_speed, text);
      if (text !== null && speed === null) {
        vantoliPage.addNote('speed', text, '');
        vantoliPage.setAddressSpeed(null);
      }
      vantoliPage.speed = speed === null ? vantoliPage.defaultSpeed : speed;
      var choice = document.getElementById('speed');
      var value = vantoliPage.speed ? String(vantoliPage.speed) : 'max';
      if (!Array.prototype.some.call(choice.options, function(option) { return option.value === value; })) {
        var option = document.createElement('option');
        option.value = value;
        option.textContent = value + ' a second';
        choice.insertBefore(option, choice.firstChild);
      }
      choice.value = value;
      choice.addEventListener('change', function() {
        vantoliPage.speed = choice.value === 'max' ? 0 : Number(choice.value);
        vantoliPage.setAddressSpeed(choice.value);
        if (vantoliPage.onSpeedChange) vantoliPage.onSpeedChange();
        document.getElementById('screen').focus();
      });
    },

    // Keeps the speed in the address, without a reload or a history entry.
    setAddressSpeed: function(value) {
      var parameters = new URLSearchParams(window.location.search);
      if (value === null) parameters.delete('speed');
      else parameters.set('speed', value);
      var query = parameters.toString();
      history.replaceState(history.state, '', window.location.pathname + (query ? '?' + query : '') +
                           window.location.hash);
    },

    // The full-screen button: the whole page, where the picture is shown
    // alone, the bar coming back for 3 s on a tap or a mouse move; Esc leaves
    // as the browser has it. Hidden where the browser offers no full screen.
    initFullscreen: function() {
      var button = document.getElementById('fullscreen');
      if (!document.fullscreenEnabled) return;
      button.hidden = false;
      var update = function() {
        var full = !!document.fullscreenElement;
        button.textContent = full ? 'Leave full screen' : 'Full screen';
        button.setAttribute('aria-pressed', full ? 'true' : 'false');
        document.body.classList.toggle('full', full);
        clearTimeout(vantoliPage.barTimer);
        document.body.classList.remove('bar-shown');
      };
      var showBar = function() {
        if (!document.fullscreenElement) return;
        document.body.classList.add('bar-shown');
        clearTimeout(vantoliPage.barTimer);
        vantoliPage.barTimer = setTimeout(function() { document.body.classList.remove('bar-shown'); }, 3000);
      };
      document.addEventListener('fullscreenchange', update);
      document.addEventListener('pointermove', function(event) {
        if (event.pointerType === 'mouse') showBar();
      });
      document.addEventListener('pointerdown', showBar);
      update();
      button.addEventListener('click', function() {
        var done = document.fullscreenElement ? document.exitFullscreen()
                                              : document.documentElement.requestFullscreen({navigationUI: 'hide'});
        Promise.resolve(done).catch(function() {}).then(function() {
          document.getElementById('screen').focus();
        });
      });
    },

    // A name for a file the visitor keeps: vantoli-YYYY-MM-DD-HHMMSS.EXT in
    // local time.
    fileName: function(extension) {
      var now = new Date();
      var two = function(number) { return String(number).padStart(2, '0'); };
      return 'vantoli-' + now.getFullYear() + '-' + two(now.getMonth() + 1) + '-' + two(now.getDate()) + '-' +
             two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + '.' + extension;
    },

    // Hands the visitor a file to keep, by the browser's download.
    download: function(blob, name) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    },

    // The clip's format: WebM, VP9 where the browser has it; null where it
    // records none.
    clipType: function() {
      if (typeof MediaRecorder === 'undefined' || !HTMLCanvasElement.prototype.captureStream) return null;
      var types = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm'];
      for (var i = 0; i < types.length; i++)
        if (MediaRecorder.isTypeSupported(types[i])) return types[i];
      return null;
    },

    // "Save picture" downloads the canvas, 640 x 480, as a PNG; "Record" and
    // "Stop" a WebM clip of it, where the browser can record one.
    initCapture: function() {
      var canvas = document.getElementById('screen');
      var back = function(event) {
        if (event.detail !== 0) canvas.focus();
      };
      document.getElementById('save').addEventListener('click', function(event) {
        canvas.toBlob(function(blob) {
          if (blob) vantoliPage.download(blob, vantoliPage.fileName('png'));
        }, 'image/png');
        back(event);
      });
      var record = document.getElementById('record');
      var type = vantoliPage.clipType();
      if (!type) return;
      record.hidden = false;
      record.addEventListener('click', function(event) {
        var recorder = vantoliPage.recorder;
        if (recorder) {
          recorder.stop();
        } else {
          var chunks = [];
          var started = performance.now();
          var stream = canvas.captureStream(30);
          recorder = new MediaRecorder(stream, {mimeType: type});
          recorder.ondataavailable = function(data) {
            if (data.data.size) chunks.push(data.data);
          };
          recorder.onstop = function() {
            stream.getTracks().forEach(function(track) { track.stop(); });
            vantoliPage.recorder = null;
            record.textContent = 'Record';
            record.setAttribute('aria-pressed', 'false');
            var milliseconds = performance.now() - started;
            var name = vantoliPage.fileName('webm');
            new Blob(chunks).arrayBuffer().then(function(buffer) {
              var bytes = webmWithDuration(new Uint8Array(buffer), milliseconds);
              vantoliPage.download(new Blob([bytes], {type: 'video/webm'}), name);
            });
          };
          recorder.start(1000);
          vantoliPage.recorder = recorder;
          record.textContent = 'Stop';
          record.setAttribute('aria-pressed', 'true');
        }
        back(event);
      });
    },

    // The screen stays on while the globes run on a visible page, where the
    // browser offers it; a refusal is silent and only asked again after the
    // next change of state.
    wakeLockWanted: function() {
      return vantoliPage.running && document.body.dataset.state === 'running' && !document.hidden;
    },

    updateWakeLock: function() {
      var lock = vantoliPage.wakeLock;
      if (!vantoliPage.wakeLockWanted()) {
        if (lock) {
          vantoliPage.wakeLock = null;
          lock.release().catch(function() {});
        }
        return;
      }
      if (lock || vantoliPage.wakeLockPending || !navigator.wakeLock) return;
      // Asked for on the next task, by when a key that ended the demo has
      // ended it.
      vantoliPage.wakeLockPending = true;
      setTimeout(function() {
        if (!vantoliPage.wakeLockWanted()) {
          vantoliPage.wakeLockPending = false;
          return;
        }
        Promise.resolve().then(function() { return navigator.wakeLock.request('screen'); }).then(function(lock) {
          vantoliPage.wakeLockPending = false;
          vantoliPage.wakeLock = lock;
          lock.addEventListener('release', function() {
            if (vantoliPage.wakeLock === lock) vantoliPage.wakeLock = null;
          });
          vantoliPage.updateWakeLock();  // the state may have changed meanwhile
        }, function() {
          vantoliPage.wakeLockPending = false;
        });
      }, 0);
    },
  },

  web_page_start__deps: ['$vantoliPage', 'malloc', 'free'],
  web_page_start: function(palette) {
    var canvas = document.getElementById('screen');
    // Desynchronized: a frame of the canvas need not wait for the page's own
    // frame, which in headless Chromium halves what each frame costs.
    vantoliPage.context = canvas.getContext('2d', {alpha: false, desynchronized: true});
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
    vantoliPage.title = document.title;
    // Every note is written before the bar shows, so that none moves a button.
    vantoliPage.initSpeed();
    vantoliPage.initClock();
    vantoliPage.initFullscreen();
    vantoliPage.initCapture();
    window.addEventListener('keydown', vantoliPage.onKeyDown);
    canvas.addEventListener('pointerdown', vantoliPage.onScreenPointer);
    document.addEventListener('pointerdown', function(event) {
      if (event.target !== canvas) vantoliPage.pressOnScreen = false;
    }, true);
    document.addEventListener('click', function(event) {
      if (vantoliPage.pressOnScreen && event.target !== canvas) {
        event.preventDefault();
        event.stopPropagation();
      }
      vantoliPage.pressOnScreen = false;
    }, true);
    canvas.addEventListener('pointermove', vantoliPage.updatePointer);
    canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    document.querySelectorAll('#keys button').forEach(function(button) {
      button.addEventListener('click', vantoliPage.onKeyButton);
    });
    vantoliPage.setKeysEnabled(true);
    document.addEventListener('visibilitychange', vantoliPage.updateWakeLock);
    vantoliPage.show('running');
  },

  web_now_ms: function() {
    return performance.now();
  },

  // The address's clock (HH:MM:SS.cc, the time of day the program reads at
  // start), or the page's local time; a bad clock is not used, and a note says so.
  web_clock_hundredths__deps: ['$vantoliPage', 'malloc', 'free'],
  web_clock_hundredths: function() {
    vantoliPage.initClock();
    if (vantoliPage.clock !== null) return vantoliPage.clock;
    var now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
           Math.floor(now.getMilliseconds() / 10);
  },

  web_hold_after_globes__deps: ['$vantoliPage'],
  web_hold_after_globes: function() {
    var globes = /^\d{1,9}$/.exec(vantoliPage.parameter('test-hold-after-globes') || '');
    return globes ? +globes[0] : 0;
  },

  web_speed__deps: ['$vantoliPage'],
  web_speed: function() {
    vantoliPage.initSpeed();
    return vantoliPage.speed;
  },

  web_present__deps: ['$vantoliPage'],
  web_present: function(pixels, left, top, right, bottom) {
    var indices = HEAPU8.subarray(pixels, pixels + 640 * 480);
    var words = vantoliPage.words, palette = vantoliPage.palette;
    for (var y = top; y < bottom; y++)
      for (var i = y * 640 + left, end = y * 640 + right; i < end; i++) words[i] = palette[indices[i] & 15];
    vantoliPage.context.putImageData(vantoliPage.image, 0, 0, left, top, right - left, bottom - top);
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
    return vantoliPage.sleep(function(wakeUp) {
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

  // The paced rest, on a timer: a key (through deliver, which wakes whoever
  // sleeps) or a new speed ends it early. A hidden page's timers are slowed by
  // the browser, and the demo with them.
  web_pace_sleep__deps: ['$vantoliPage'],
  web_pace_sleep: function(milliseconds) {
    return vantoliPage.sleep(function(wakeUp) {
      var timer = 0;
      var finish = function(full) {
        if (vantoliPage.wake === early) vantoliPage.wake = null;
        if (vantoliPage.onSpeedChange === early) vantoliPage.onSpeedChange = null;
        clearTimeout(timer);
        wakeUp(full);
      };
      var early = function() { finish(0); };
      vantoliPage.wake = early;
      vantoliPage.onSpeedChange = early;
      // Timers count whole milliseconds, and one cut short would only sleep again.
      timer = setTimeout(function() { finish(1); }, Math.max(0, Math.ceil(milliseconds)));
    });
  },

  web_wait_for_key__deps: ['$vantoliPage'],
  web_wait_for_key: function(paused) {
    return vantoliPage.sleep(function(wakeUp) {
      vantoliPage.show('waiting', paused);
      vantoliPage.wake = wakeUp;
    });
  },

  // The demo is over: the last picture stays, dimmed, with what happened and
  // "Start again".
  web_program_ended__deps: ['$vantoliPage'],
  web_program_ended: function(message) {
    vantoliPage.running = false;
    vantoliPage.setKeysEnabled(false);
    document.getElementById('ended-text').textContent =
      message ? 'The demo stopped: ' + UTF8ToString(message) + '.' : 'The demo has ended';
    document.getElementById('ended').hidden = false;
    document.getElementById('again').focus();
    vantoliPage.show('ended');
  },
});
