// Kept read-aloud answers: each successful answer is stored in the site origin's IndexedDB under
// a hash of the exact request body (the text and the template), so the same text plays again
// after a page load, a restart or offline without asking the service. The least recently used
// answers go first once the total passes the limit. Every failure of the store reads as "not
// kept": read-aloud then asks the service as it would without it.
import { site } from './handed.js';

var DATABASE = 'quenlorReadAloud';
var AUDIO = 'audio';      // key → the answer's bytes
var ENTRIES = 'entries';  // key → { key, bytes, used }, small, so that use and eviction never load audio
var GET_LIMIT_MS = 5000;
var opened = null;
var lastUse = 0;

function request(idbRequest) {
  return new Promise(function (resolve, reject) {
    idbRequest.onsuccess = function () { resolve(idbRequest.result); };
    idbRequest.onerror = function () { reject(idbRequest.error); };
  });
}

function done(transaction) {
  return new Promise(function (resolve, reject) {
    transaction.oncomplete = function () { resolve(); };
    transaction.onerror = transaction.onabort = function () { reject(transaction.error); };
  });
}

function database() {
  if (!opened) {
    opened = new Promise(function (resolve, reject) {
      if (!window.indexedDB) throw new Error('no IndexedDB');
      var opening = window.indexedDB.open(DATABASE, 1);
      opening.onupgradeneeded = function () {
        opening.result.createObjectStore(AUDIO);
        opening.result.createObjectStore(ENTRIES, { keyPath: 'key' }).createIndex('used', 'used');
      };
      opening.onsuccess = function () { resolve(opening.result); };
      opening.onerror = function () { reject(opening.error); };
    });
    opened.then(null, function (error) { console.warn('朗读缓存不可用:', error); });
  }
  return opened;
}

function keyOf(body) {
  return window.crypto.subtle.digest('SHA-256', new TextEncoder().encode(body)).then(function (digest) {
    return Array.from(new Uint8Array(digest), function (byte) { return (byte + 256).toString(16).slice(1); }).join('');
  });
}

// Strictly rising, so that two uses in the same millisecond keep their order.
function now() {
  lastUse = Math.max(Date.now(), lastUse + 1);
  return lastUse;
}

function withStore(body, work) {
  return Promise.all([database(), keyOf(body)]).then(function (both) { return work(both[0], both[1]); });
}

// Requests that follow a result are made in its success event, while the transaction is
// certainly active; a promise callback may run after it has closed.
function onResult(idbRequest, use) {
  idbRequest.onsuccess = function () { use(idbRequest.result); };
}

// The kept answer's bytes, or null; a found answer becomes the most recently used. A store
// that does not answer within GET_LIMIT_MS counts as holding nothing, so that the reader is
// never left waiting on it.
function get(body) {
  var found = withStore(body, function (db, key) {
    var transaction = db.transaction([AUDIO, ENTRIES], 'readwrite');
    var audio = request(transaction.objectStore(AUDIO).get(key));
    var entries = transaction.objectStore(ENTRIES);
    onResult(entries.get(key), function (entry) {
      if (!entry) return;
      entry.used = now();
      entries.put(entry);
    });
    return Promise.all([audio, done(transaction)]).then(function (both) { return both[0] || null; });
  });
  var late = new Promise(function (resolve) {
    window.setTimeout(function () { resolve(null); }, GET_LIMIT_MS);
  });
  return Promise.race([found, late]).then(null, function () { return null; });
}

function has(body) {
  return withStore(body, function (db, key) {
    return request(db.transaction(ENTRIES).objectStore(ENTRIES).count(key));
  }).then(function (count) { return count > 0; }, function () { return false; });
}

// Keeps an answer, then lets the least recently used go until the total is within the limit
// (the answer just kept stays even when it alone is over it).
function put(body, bytes) {
  return withStore(body, function (db, key) {
    var transaction = db.transaction([AUDIO, ENTRIES], 'readwrite');
    transaction.objectStore(AUDIO).put(bytes, key);
    transaction.objectStore(ENTRIES).put({ key: key, bytes: bytes.byteLength, used: now() });
    return done(transaction).then(function () { return evict(db, key); });
  }).then(null, function (error) { console.warn('朗读缓存未能保存:', error); });
}

function evict(db, keep) {
  var transaction = db.transaction([AUDIO, ENTRIES], 'readwrite');
  var entries = transaction.objectStore(ENTRIES);
  onResult(entries.index('used').getAll(), function (all) {
    var total = all.reduce(function (sum, entry) { return sum + entry.bytes; }, 0);
    for (var i = 0; i < all.length && total > site.keptLimit.bytes; i++) {
      if (all[i].key === keep) continue;
      entries.delete(all[i].key);
      transaction.objectStore(AUDIO).delete(all[i].key);
      total -= all[i].bytes;
    }
  });
  return done(transaction);
}

function remove(body) {
  return withStore(body, function (db, key) {
    var transaction = db.transaction([AUDIO, ENTRIES], 'readwrite');
    transaction.objectStore(AUDIO).delete(key);
    transaction.objectStore(ENTRIES).delete(key);
    return done(transaction);
  }).then(null, function () { /* nothing kept, nothing to remove */ });
}

// { count, bytes } of what is kept.
function usage() {
  return database().then(function (db) {
    return request(db.transaction(ENTRIES).objectStore(ENTRIES).getAll());
  }).then(function (all) {
    return { count: all.length, bytes: all.reduce(function (sum, entry) { return sum + entry.bytes; }, 0) };
  }, function () { return { count: 0, bytes: 0 }; });
}

function clear() {
  return database().then(function (db) {
    var transaction = db.transaction([AUDIO, ENTRIES], 'readwrite');
    transaction.objectStore(AUDIO).clear();
    transaction.objectStore(ENTRIES).clear();
    return done(transaction);
  });
}

// The limit, `site.keptLimit.bytes`, is read-aloud's (features/read_aloud.js).
var cache = { get: get, has: has, put: put, remove: remove, usage: usage, clear: clear };
export { cache };
