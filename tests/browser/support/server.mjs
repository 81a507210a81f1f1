// A static file server on 127.0.0.1 and a free port, for the page and nothing else:
// GET and HEAD of files under the folders it is given, every request noted, so a test
// can tell what the page asked for.
import fs from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
};

// mounts: URL prefix ('/' or '/fixture/') to the folder served under it; mount() adds
// another while it serves.
export async function serve(mounts) {
  mounts = { ...mounts };
  const requests = [];  // {method, path, status}
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const entry = { method: request.method, path: url.pathname, status: 404 };
    requests.push(entry);
    const file = await resolve(mounts, decodeURIComponent(url.pathname));
    if ((request.method !== 'GET' && request.method !== 'HEAD') || !file) {
      if (file) entry.status = 405;
      response.writeHead(entry.status, { 'content-type': 'text/plain' });
      response.end(entry.status === 405 ? 'only GET and HEAD\n' : 'not found\n');
      return;
    }
    const body = await fs.readFile(file);
    entry.status = 200;
    response.writeHead(200, {
      'content-type': types[path.extname(file)] ?? 'application/octet-stream',
      'content-length': body.length,
      'cache-control': 'no-store',
    });
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  await new Promise((resolved, failed) => {
    server.once('error', failed);
    server.listen(0, '127.0.0.1', resolved);
  });
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    mount(prefix, folder) {
      mounts[prefix] ??= folder;
    },
    async close() {
      server.closeAllConnections?.();
      await new Promise((resolved) => server.close(resolved));
    },
  };
}

// The file a URL path names, or null: only regular files inside a mount's folder, so no
// path can climb out of it.
async function resolve(mounts, urlPath) {
  const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
  for (const prefix of prefixes) {
    if (!urlPath.startsWith(prefix)) continue;
    const root = path.resolve(mounts[prefix]);
    let rest = urlPath.slice(prefix.length);
    if (rest === '' || rest.endsWith('/')) rest += 'index.html';
    const file = path.resolve(root, rest);
    if (file !== root && !file.startsWith(root + path.sep)) return null;
    try {
      if ((await fs.stat(file)).isFile()) return file;
    } catch {
      // not there
    }
    return null;
  }
  return null;
}
