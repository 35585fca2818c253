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
  var name = fast ? 'vantoli-fast' : 'vantoli';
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

  if (fast) {
    Module.instantiateWasm = function(imports, receiveInstance) {
      var env = Object.assign({}, imports.env);
      ['web_yield', 'web_wait_for_key', 'web_pace_sleep'].forEach(function(wait) {
        env[wait] = new WebAssembly.Suspending(env[wait]);
      });
      var wrapped = Object.assign({}, imports, {env: env});
      var url = versioned(name + '.wasm');
      var compiled = WebAssembly.instantiateStreaming ?
        WebAssembly.instantiateStreaming(fetch(url, {credentials: 'same-origin'}), wrapped) :
        Promise.reject(new Error('no streaming'));
      compiled.catch(function() {
        return fetch(url, {credentials: 'same-origin'}).then(function(response) {
          if (!response.ok) throw new Error('the module answered ' + response.status);
          return response.arrayBuffer();
        }).then(function(bytes) { return WebAssembly.instantiate(bytes, wrapped); });
      }).then(function(result) {
        var exports = Object.assign({}, result.instance.exports);
        exports.main = WebAssembly.promising(exports.main);
        receiveInstance({exports: exports}, result.module);
      }, function(reason) {
        stopped('the program did not load (' + reason + ')');
      });
      return {};
    };
  }
  window.vantoliBuild = fast ? 'fast' : 'asyncify';

  var script = document.createElement('script');
  script.src = versioned(name + '.js');
  script.onerror = function() { stopped('the program did not load'); };
  document.body.appendChild(script);

  // After the first visit the page opens without the network, and as an app.
  if ('serviceWorker' in navigator && query.get('test-no-service-worker') === null) {
    navigator.serviceWorker.register('service-worker.js', {updateViaCache: 'none'}).then(function(registration) {
      return registration.update();
    }).catch(function() {});
  }
})();
