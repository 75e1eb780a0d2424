// Script mode (script_mode.js): the page converted to the stored script when the document is
// ready, and the toolbar's toggle, the last of the controls the start makes by itself.
import { register, runStep } from '../registry.js';
import * as scriptMode from '../script_mode.js';

register({
  name: 'script mode',
  controls: [{
    name: '繁/简切换', term: '繁/简', help: '在简体与繁体之间切换',
    button: { label: '繁/简切换', text: scriptMode.buttonText, className: 'opencc-btn', onClick: scriptMode.onClick },
    made: scriptMode.showLoading,
  }],
  // The features' `shown` steps run once the page shows the script it ends up in.
  start: { ready: () => scriptMode.applyStored(() => runStep('shown')) },
});
