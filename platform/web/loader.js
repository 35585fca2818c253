// The page's loader. Where the browser can suspend WebAssembly itself (it has
// WebAssembly.Suspending), it loads the fast build, which the compiler left
// uninstrumented: the program's three waits are imports that suspend on the
// promise they return, and its entry is an export that returns a promise.
// Elsewhere it loads the build whose waits unwind the stack (Asyncify). The
// script and the module it loads are always of the page's own version, which
// the service worker keeps together.
(function() {
  'use strict';
  var query = new URLSearchParams(window.location.search);
  var version = document.documentElement.dataset.version || '';
  var fast = typeof WebAssembly === 'object' && typeof WebAssembly.Suspending === 'function' &&
             typeof WebAssembly.promising === 'function' && query.get('build') !== 'asyncify';
  var versioned = function(file) { return version ? file + '?v=' + version : file; };

  // Says on the page that the demo stopped, and why.
  var stopped = function(what) {
    document.getElementById('ended-text').textContent = 'The demo stopped: ' + what;
    document.getElementById('ended').hidden = false;
    document.querySelectorAll('#keys button').forEach(function(button) { button.disabled = true; });
  };

  var Module = window.Module = {
    onAbort: stopped,
    locateFile: function(file) { return versioned(file); },
  };

  // Loads the script of a build; the fast one's module is compiled from `bytes`,
  // its waits and entry wrapped.
  var load = function(build, bytes) {
    window.vantoliBuild = build;
    if (bytes) {
      Module.instantiateWasm = function(imports, receiveInstance) {
        var env = Object.assign({}, imports.env);
        ['web_yield', 'web_wait_for_key', 'web_pace_sleep'].forEach(function(wait) {
          env[wait] = new WebAssembly.Suspending(env[wait]);
        });
        WebAssembly.instantiate(bytes, Object.assign({}, imports, {env: env})).then(function(result) {
          var exports = Object.assign({}, result.instance.exports);
          exports.main = WebAssembly.promising(exports.main);
          receiveInstance({exports: exports}, result.module);
        }, function(reason) {
          stopped('the program did not load (' + reason + ')');
        });
        return {};
      };
    }
    var script = document.createElement('script');
    script.src = versioned((build === 'fast' ? 'vantoli-fast' : 'vantoli') + '.js');
    script.onerror = function() { stopped('the program did not load'); };
    document.body.appendChild(script);
  };

  // The fast module is fetched and checked first: one this browser cannot
  // compile (it lacks an instruction the build uses) or cannot fetch gives
  // way to the Asyncify build.
  if (fast) {
    fetch(versioned('vantoli-fast.wasm'), {credentials: 'same-origin'}).then(function(response) {
      if (!response.ok) throw new Error('the module answered ' + response.status);
      return response.arrayBuffer();
    }).then(function(bytes) {
      if (!WebAssembly.validate(bytes)) throw new Error('a module this browser cannot compile');
      load('fast', bytes);
    }).catch(function() {
      load('asyncify', null);
    });
  } else {
    load('asyncify', null);
  }

  // After the first visit the page opens without the network, and as an app.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('service-worker.js', {updateViaCache: 'none'}).then(function(registration) {
      return registration.update();
    }).catch(function() {});
  }
})();
