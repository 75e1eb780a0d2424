// The registry of the site's features. Each feature declares itself in its own module under
// features/, and features.js imports those modules in the order the features are registered:
// the order their controls are made in the toolbar, their keys and controls are listed in the
// key help, and their start steps run within each step of the start (start.js).
//
// A feature is an object with any of:
//   name       its name (for messages)
//   controls   toolbar controls: { name, help, term, follows, when, made } and either
//              `button` (what the book runtime's toolbar.createButton takes: icon, label, text,
//              className, onClick; position "left" unless given) for a control the site makes,
//              or `find` (a selector) for one the runtime makes itself. `name` is the tooltip
//              and the key help's name (`term` when the help names it shorter), `help` its help
//              line; `follows`: its text and tooltip follow the script mode; `when`: made only
//              where it answers true; `made(element)`: runs once the runtime has made it (a
//              toggle shows its state there, with aria-pressed)
//   keys       { term, help, keys: [event.key values], run(event), ctrl, capture, arrows }
//              (`ctrl`: with Ctrl or ⌘, bound in the capture phase; `arrows`: acts even with
//              modifiers, and is held from the page while the search overlay is open)
//   overlays   { name, isOpen, close, escapeInFields, holdsKeys } closed by Escape (named in the
//              key help by `name`); `escapeInFields`: Escape closes it from a text field too;
//              `holdsKeys`: while it is open, the site's other keys are its own
//   start      { run, delivered, ready, shown, queue, contentLoaded, painted }: functions for each
//              step of the start sequence (start.js says when each runs)
//   exposes    what the entry point of the browser tests and benches (window.quenlorSite)
//              offers of the feature; no feature uses it
const features = [];

export function register(feature) {
  features.push(feature);
}

export function all() {
  return features.slice();
}

// The declarations of one kind (controls, keys, overlays), in the features' order.
export function each(kind) {
  const found = [];
  features.forEach((feature) => (feature[kind] || []).forEach((item) => found.push(item)));
  return found;
}

// Runs every feature's start step `step`, in the features' order; what the steps answered (a
// step that goes on later answers a promise of its end).
export function runStep(step) {
  return features.map((feature) => feature.start && feature.start[step] && feature.start[step]());
}
