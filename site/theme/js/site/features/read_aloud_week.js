// "下载本周" on day pages (read_aloud_week_button.js; the download in read-aloud's chunk): the
// week's answers kept for listening offline.
import { register } from '../registry.js';
import { readAloudChunk } from '../read_aloud_kept.js';
import * as weekButton from '../read_aloud_week_button.js';

function onClick(event) {
  event.preventDefault();
  readAloudChunk((api) => api.toggleWeek());
}

register({
  name: 'read-aloud week',
  controls: [{
    name: weekButton.LABEL, help: '预先下载本周六篇的语音，离线也能朗读；再按一次取消', follows: true,
    button: { icon: 'fa fa-download', label: weekButton.LABEL, className: 'read-aloud-week', onClick },
    when: () => weekButton.weekPages().length >= 2,
    made: () => weekButton.showButton('fa-download', weekButton.LABEL),
  }],
});
