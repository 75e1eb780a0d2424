// A page the site generator could never make, written into the end-to-end build's site past
// it: an inline script, an event attribute and a javascript: link that would each call the
// bridge (open_url on the address in the page's ?hit= parameter) and mark the page. Only the
// site's Content-Security-Policy stands between them and the bridge.
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';

export const INJECTED_PAGE = '/e2e/injected.html';

const attack = (how) => `document.getElementById('state').textContent += ' ${how}';` +
  `window.__QUENLOR__.invoke('app:version').then(function () {` +
  `window.__QUENLOR__.invoke('open_url', {url: new URLSearchParams(location.search).get('hit') + '${how}'}); });`;

export async function writeInjectedPage(root) {
  const file = path.join(root, INJECTED_PAGE);
  await mkdir(path.dirname(file), { recursive: true });
  await writeFile(file, `<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>injected</title></head>
<body>
<p id="state">untouched</p>
<script>${attack('inline')}</script>
<img id="broken" src="/no-such-image.png" onerror="${attack('onerror')}">
<a id="link" href="javascript:${attack('link')}">link</a>
</body>
</html>
`);
}
