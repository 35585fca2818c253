// The page's service worker: on the first visit it keeps the page's files,
// each checked against the digest this version was built with, in a cache of
// this version; from then on it serves them from there, without the network.
// A new version (a new worker) keeps its own files beside the last one's and
// goes live at once, so the next load is the new page. A script and its module
// are asked for by the version of the page that loads them (?v=), and come
// from that version's cache: never a new module with an old script.

const version = '@VERSION@';
const files = @FILES@;  // name: SHA-256 in hex
const prefix = 'vantoli-';
const cacheName = prefix + version;

// A file's SHA-256 in hex.
async function digest(response) {
  const bytes = await response.clone().arrayBuffer();
  return [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
    .map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    for (const [name, sum] of Object.entries(files)) {
      const response = await fetch(new Request(name, { cache: 'reload' }));
      if (!response.ok) throw new Error(`${name}: ${response.status}`);
      // A file of another version (a half-finished upload) fails this one's install.
      if (await digest(response) !== sum) throw new Error(`${name} is not of version ${version}`);
      await cache.put(name, response);
    }
    await self.skipWaiting();
  })());
});

// Keeps this version's cache and the one before it, for a page still loading
// that one's files.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const ours = (await caches.keys()).filter((name) => name.startsWith(prefix));
    const keep = new Set([cacheName, ...ours.filter((name) => name !== cacheName).slice(-1)]);
    await Promise.all(ours.filter((name) => !keep.has(name)).map((name) => caches.delete(name)));
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    if (request.mode === 'navigate') {
      const page = await (await caches.open(cacheName)).match('index.html');
      return page || fetch(request);
    }
    const wanted = url.searchParams.get('v');
    const from = wanted && (await caches.has(prefix + wanted)) ? prefix + wanted : cacheName;
    const kept = await (await caches.open(from)).match(request, { ignoreSearch: true });
    return kept || fetch(request);
  })());
});
