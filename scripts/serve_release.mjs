// Serves a release folder over HTTPS on 127.0.0.1, as a static host would publish it, for
// trying an update locally (scripts/try-update).
//   node scripts/serve_release.mjs <folder> <port> <certificate.pem> <key.pem>
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';

const [folder, port, certificate, key] = process.argv.slice(2);
if (!key) {
  console.error('usage: serve_release.mjs <folder> <port> <certificate.pem> <key.pem>');
  process.exit(2);
}
const root = path.resolve(folder);

const server = https.createServer({ cert: fs.readFileSync(certificate), key: fs.readFileSync(key) }, (request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'https://127.0.0.1').pathname).replace(/^\/+/, '');
  const file = path.join(root, name);
  // Only files of the folder itself: a release folder is flat.
  if (name.includes('/') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404);
    response.end();
    console.log(`404 ${request.url}`);
    return;
  }
  const type = name.endsWith('.json') ? 'application/json' : 'application/octet-stream';
  response.writeHead(200, { 'Content-Type': type, 'Content-Length': fs.statSync(file).size });
  fs.createReadStream(file).pipe(response);
  console.log(`200 ${request.url}`);
});
server.listen(Number(port), '127.0.0.1', () => console.log(`serving ${root} at https://127.0.0.1:${port}/`));
