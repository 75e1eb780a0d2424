// Delivers one event to the listeners of the document's bridge; only documents of the site have
// listeners.
window.__QUENLOR_INTERNALS__ && window.__QUENLOR_INTERNALS__.events &&
  window.__QUENLOR_INTERNALS__.events.deliver(@EVENT@, @PAYLOAD@);
