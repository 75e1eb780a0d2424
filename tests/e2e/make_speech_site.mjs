// Writes the site that the end-to-end build packs: the built site (QUENLOR_BUILD_DIR's, else
// build/'s) with read-aloud's speech endpoints and token replaced, so that the reader's window
// speaks to loopback HTTPS servers that the tests start, and a raw page the generator could not
// have made (injected_page.mjs).
//   node tests/e2e/make_speech_site.mjs <folder> <primary endpoint> <fallback endpoint> <token>
import { siteWithSpeech } from '../site/speech-server.mjs';
import { writeInjectedPage } from './injected_page.mjs';

const [folder, primary, fallback, token] = process.argv.slice(2);
if (!folder || !primary || !fallback || !/^[0-9]+$/.test(token || '')) {
  console.error('usage: make_speech_site.mjs <folder> <primary endpoint> <fallback endpoint> <token: digits>');
  process.exit(2);
}
await siteWithSpeech([primary, fallback], token, folder);
await writeInjectedPage(folder);
