// js.js, the classic script first at the end of the body: the features registered, then the
// start (start.js).
import './features.js';
import { all } from './registry.js';
import { start } from './start.js';

start();

// The entry point of the browser tests and benches, which reach some features from outside the
// page's scripts (the features' `exposes`); no feature uses it.
window.quenlorSite = Object.assign({}, ...all().map((feature) => feature.exposes || {}));
