// A loopback HTTP server in front of quenlor-serve for the page-to-page bench. quenlor-serve
// sends no cache headers, so a browser over HTTP would fetch every theme file again on every
// page, which the reader (whose web view keeps them in its memory cache) never does. This proxy
// lets a browser cache what does not change within a run (theme files, the search bundle) and
// passes pages on as they are.
import http from 'node:http';

const CACHED = /^\/(static|pagefind)\//;

// `upstream`: quenlor-serve's origin.
export async function startCachingProxy(upstream) {
  let requests = 0;
  const server = http.createServer(async (request, response) => {
    requests += 1;
    try {
      const answer = await fetch(upstream + request.url);
      const path = new URL(request.url, upstream).pathname;
      const type = answer.headers.get('content-type') || 'application/octet-stream';
      const body = Buffer.from(await answer.arrayBuffer());
      const headers = { 'content-type': type, 'content-length': body.length };
      if (CACHED.test(path)) headers['cache-control'] = 'public, max-age=86400, immutable';
      response.writeHead(answer.status, headers);
      response.end(body);
    } catch (error) {
      response.writeHead(502, { 'content-type': 'text/plain' });
      response.end(`the bench's proxy could not reach quenlor-serve: ${error.message}`);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests: () => requests,  // answered so far
    stop: () => new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); }),
  };
}
