// Read-aloud (read_aloud*.js): the toolbar's speaker button, the first control the start makes
// after the runtime's own; once the page is painted, its chunk (the kept answers) and with it
// the reading settings' control that clears them.
import { register } from '../registry.js';
import * as readAloud from '../read_aloud.js';
import * as request from '../read_aloud_request.js';
import { kept, readAloudChunk } from '../read_aloud_kept.js';

register({
  name: 'read-aloud',
  controls: [{
    name: '语音播报', help: '朗读本页；再按一次停止',
    button: { icon: 'fa fa-volume-up', label: '语音播报', onClick: readAloud.onSpeechClick },
  }],
  start: { painted: () => readAloudChunk((api) => api.bindClear()) },
  exposes: { readAloudCache: kept, readAloudRequest: request },
});
