// Read-aloud's chunk: the kept answers, the week's download and the reading settings' control
// that clears what is kept.
import { take } from '../handed.js';
import { cache } from '../read_aloud_cache.js';
import * as week from '../read_aloud_week.js';
import * as clear from '../read_aloud_clear.js';

export function start(site, own) {
  take(site, own);
  return { cache, toggleWeek: week.toggle, bindClear: clear.bind };
}
