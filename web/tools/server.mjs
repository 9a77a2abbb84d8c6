// A static file server for the browser build, with the headers its threads
// need (cross-origin isolation), and room for tools to add their own
// endpoints. As a command: node server.mjs DIR [--port N] [--host H].
import { createReadStream, existsSync } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};

// SharedArrayBuffer, hence the program's threads, exists only in a
// cross-origin isolated page: every answer carries these.
const commonHeaders = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
  'Cache-Control': 'no-cache',
};

// Why `root` holds no page to open ('' when its index.html is there).
export function missingPage(root) {
  const page = join(resolve(root), 'index.html');
  return existsSync(page) ? '' : `there is no page at '${page}' (make web builds it)`;
}

export function sendText(response, status, text, headers = {}) {
  const body = Buffer.from(text);
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length, ...headers });
  response.end(body);
}

// The file below `root` that a request's path names, or null. The path is
// decoded first, so an encoded "..", "/" or NUL is judged as what it means;
// links are followed and must stay inside the root as well.
export async function resolveStatic(root, pathname) {
  let decoded;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  const parts = decoded.split('/').filter((part) => part !== '');
  if (!decoded.startsWith('/') || decoded.includes('\0') || parts.includes('..')) return null;
  try {
    const realRoot = await realpath(root);
    let file = await realpath(join(realRoot, ...parts));
    if (file !== realRoot && !file.startsWith(realRoot + sep)) return null;
    let info = await stat(file);
    if (info.isDirectory()) {
      file = await realpath(join(file, 'index.html'));
      if (!file.startsWith(realRoot + sep)) return null;
      info = await stat(file);
    }
    return info.isFile() ? { file, size: info.size } : null;
  } catch {
    return null;
  }
}

async function serveStatic(root, request, response, pathname) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    sendText(response, 405, 'method not allowed\n', { Allow: 'GET, HEAD' });
    return;
  }
  const found = await resolveStatic(root, pathname);
  if (!found) {
    sendText(response, 404, 'not found\n');
    return;
  }
  response.writeHead(200, {
    'Content-Type': mimeTypes[extname(found.file).toLowerCase()] || 'application/octet-stream',
    'Content-Length': found.size,
  });
  if (request.method === 'HEAD') {
    response.end();
    return;
  }
  createReadStream(found.file)
    .on('error', () => response.destroy())
    .pipe(response);
}

// Serves `root` on host:port (port 0: any free one). `routes` maps
// "METHOD /path" to async (request, response, query) handlers that answer
// themselves; every other request is a static file's. Resolves to
// { server, url, close() }.
export async function startServer({ root, port = 0, host = '127.0.0.1', routes = {} }) {
  const rootPath = resolve(root);
  const server = createServer(async (request, response) => {
    for (const [name, value] of Object.entries(commonHeaders)) response.setHeader(name, value);
    // Only the path and query are read: a request line such as "//host/x"
    // must not be taken as naming another host.
    const [pathname, search = ''] = request.url.split(/\?(.*)/s);
    const route = routes[`${request.method} ${pathname}`];
    try {
      if (route) await route(request, response, new URLSearchParams(search));
      else await serveStatic(rootPath, request, response, pathname);
    } catch (error) {
      if (!response.headersSent) sendText(response, 500, `${error.message}\n`);
      else response.destroy();
    }
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, done);
  });
  const address = server.address();
  const shownHost = address.family === 'IPv6' ? `[${address.address}]` : address.address;
  return {
    server,
    url: `http://${shownHost}:${address.port}/`,
    close() {
      server.closeAllConnections();
      return new Promise((done) => server.close(() => done()));
    },
  };
}

function usage(message) {
  process.stderr.write(`server: ${message}\nusage: node server.mjs DIR [--port N] [--host ADDRESS]\n`);
  process.exit(2);
}

async function main(argv) {
  const options = { host: '127.0.0.1', port: 0 };
  let root;
  for (let i = 0; i < argv.length; i++) {
    const argument = argv[i];
    if (argument === '--port' || argument === '--host') {
      if (i + 1 >= argv.length) usage(`${argument} needs a value`);
      options[argument.slice(2)] = argv[++i];
    } else if (argument.startsWith('-')) {
      usage(`unknown option ${argument}`);
    } else if (root === undefined) {
      root = argument;
    } else {
      usage(`one directory only, not also '${argument}'`);
    }
  }
  if (root === undefined) usage('the directory to serve is missing');
  if (!/^\d+$/.test(String(options.port)) || Number(options.port) > 65535) {
    usage(`--port must be from 0 to 65535, not ${options.port}`);
  }
  try {
    if (!(await stat(root)).isDirectory()) usage(`'${root}' is not a directory`);
  } catch {
    usage(`'${root}' does not exist`);
  }
  let served;
  try {
    served = await startServer({ root, port: Number(options.port), host: options.host });
  } catch (error) {
    process.stderr.write(`server: cannot listen on ${options.host}:${options.port}: ${error.message}\n`);
    process.exit(1);
  }
  process.stdout.write(`${served.url}\n`);
  const stop = () => served.close().then(() => process.exit(0));
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await main(process.argv.slice(2));
}
