// Read-aloud's chunk (later/read_aloud.js: the kept answers, the week's download and the control
// that clears what is kept), and the kept answers as js.js reaches them: each call waits for the
// chunk. What the chunk is handed: the limit of what is kept, the request, and the week's button.
import { later } from './later.js';
import * as request from './read_aloud_request.js';
import * as weekButton from './read_aloud_week_button.js';

const keptLimit = { bytes: 300 * 1024 * 1024 };

export const readAloudChunk = later(() => import('./later/read_aloud.js'), () => ({
  keptLimit,
  request,
  week: { LABEL: weekButton.LABEL, pages: weekButton.weekPages, show: weekButton.showButton },
}));

const call = (name) => (...args) => readAloudChunk((api) => api.cache[name](...args));

// `limitBytes` may be lowered (tests do) before answers are kept.
export const kept = {
  get limitBytes() { return keptLimit.bytes; },
  set limitBytes(bytes) { keptLimit.bytes = bytes; },
  get: call('get'), has: call('has'), put: call('put'), remove: call('remove'), usage: call('usage'), clear: call('clear'),
};
