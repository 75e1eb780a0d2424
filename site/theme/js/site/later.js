// The features' module chunks (later/), loaded by dynamic import once the page is painted or a
// feature is first used, and the one interface they are handed as they start: the storage, the
// script mode, the page's place in the site, and what the feature itself hands over (`own`).
import { storage } from './shared.js';
import { fragmentTarget } from './fragment.js';
import * as scriptMode from './script_mode.js';
import * as readingPlaces from './reading_places.js';

const site = {
  storage,
  fragmentTarget,
  scriptMode: {
    stored: scriptMode.stored, converter: scriptMode.converter, shown: scriptMode.shown,
    language: scriptMode.language, follow: scriptMode.follow,
  },
  places: { kind: readingPlaces.kind, pageName: readingPlaces.pageName, dayTrail: readingPlaces.dayTrail },
};

// A chunk, started once: `use(work)` runs `work` with what the chunk's `start(site, own)`
// answered, as soon as it is there. `importer` is `() => import('./later/<name>.js')`, a chunk
// the build makes from later/<name>.js. A chunk that cannot be loaded is tried again next time.
export function later(importer, own) {
  let started = null;
  const begin = () => {
    if (!started) {
      started = importer().then((module) => module.start(site, own ? own() : {}));
      started.catch((error) => {
        started = null;
        console.error('功能模块加载失败:', error);
      });
    }
    return started;
  };
  return function use(work) {
    return begin().then(work || ((api) => api), () => undefined);
  };
}
