import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startServer } from '../server.mjs';
import { temporaryDirectory, toolsDirectory } from './helpers.mjs';

// Sends `path` as it is: a client library would tidy "..", "//" away.
function send(url, method, path, body) {
  return new Promise((resolve, reject) => {
    const sent = request(new URL(url), { method, path }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks).toString() }));
    });
    sent.on('error', reject);
    sent.end(body);
  });
}

let served;
let outside;
before(async () => {
  outside = temporaryDirectory();
  writeFileSync(join(outside, 'secret.txt'), 'secret');
  const root = join(outside, 'root');
  mkdirSync(join(root, 'sub'), { recursive: true });
  writeFileSync(join(root, 'index.html'), '<p>page</p>');
  for (const name of ['demo.js', 'demo.wasm', 'demo.data', 'style.css', 'icon.png', 'x.unknown']) writeFileSync(join(root, name), name);
  writeFileSync(join(root, 'sub', 'index.html'), 'sub page');
  symlinkSync('../secret.txt', join(root, 'out-link.txt'));
  symlinkSync(outside, join(root, 'out-dir'));
  symlinkSync('demo.js', join(root, 'in-link.js'));
  const routes = {
    'POST /echo': async (incoming, response, query) => {
      const chunks = [];
      for await (const chunk of incoming) chunks.push(chunk);
      response.writeHead(200).end(`${query.get('n')}:${Buffer.concat(chunks)}`);
    },
  };
  served = await startServer({ root, routes });
});
after(() => served.close());

test('serves files below the root with their types, and nothing outside it', async () => {
  const cases = [
    ['/', 200, 'text/html; charset=utf-8'],
    ['/index.html', 200, 'text/html; charset=utf-8'],
    ['/demo.js', 200, 'text/javascript; charset=utf-8'],
    ['/demo.wasm', 200, 'application/wasm'],
    ['/demo.data', 200, 'application/octet-stream'],
    ['/style.css', 200, 'text/css; charset=utf-8'],
    ['/icon.png', 200, 'image/png'],
    ['/x.unknown', 200, 'application/octet-stream'],
    ['/demo.js?v=2', 200, 'text/javascript; charset=utf-8'],
    ['/in-link.js', 200, 'text/javascript; charset=utf-8'],
    ['/sub/', 200, 'text/html; charset=utf-8'],
    ['/missing.js', 404],
    ['/../secret.txt', 404],
    ['/sub/../../secret.txt', 404],
    ['/%2e%2e/secret.txt', 404],
    ['/sub/..%2f..%2fsecret.txt', 404],
    ['/out-link.txt', 404],
    ['/out-dir/secret.txt', 404],
    ['//etc/passwd', 404],
    ['/demo.js%00.html', 404],
    ['/%zz', 404],
  ];
  for (const [path, status, type] of cases) {
    const answer = await send(served.url, 'GET', path);
    assert.equal(answer.status, status, path);
    if (type) assert.equal(answer.headers['content-type'], type, path);
    assert.ok(!answer.body.includes('secret'), path);
  }
});

test('every answer carries the isolation and no-cache headers', async () => {
  for (const [method, path] of [['GET', '/'], ['GET', '/missing'], ['POST', '/'], ['POST', '/echo']]) {
    const { headers } = await send(served.url, method, path);
    assert.equal(headers['cross-origin-opener-policy'], 'same-origin', `${method} ${path}`);
    assert.equal(headers['cross-origin-embedder-policy'], 'require-corp', `${method} ${path}`);
    assert.equal(headers['cache-control'], 'no-cache', `${method} ${path}`);
  }
});

test('HEAD gives the length without the body; other methods are refused on files', async () => {
  const head = await send(served.url, 'HEAD', '/demo.wasm');
  assert.deepEqual([head.status, head.headers['content-length'], head.body], [200, '9', '']);
  for (const method of ['POST', 'PUT', 'DELETE']) {
    const answer = await send(served.url, method, '/demo.js');
    assert.deepEqual([answer.status, answer.headers.allow], [405, 'GET, HEAD'], method);
  }
});

test('hands a route its request and query', async () => {
  const answer = await send(served.url, 'POST', '/echo?n=7', 'body');
  assert.deepEqual([answer.status, answer.body], [200, '7:body']);
  assert.equal((await send(served.url, 'GET', '/echo')).status, 404, 'routes are by method');
});

test('as a command: prints its URL, serves, and ends cleanly on Ctrl+C', async () => {
  const root = temporaryDirectory();
  writeFileSync(join(root, 'index.html'), 'hello');
  const child = spawn(process.execPath, [join(toolsDirectory, 'server.mjs'), root]);
  const url = await new Promise((resolve) => child.stdout.once('data', (data) => resolve(data.toString())));
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/\n$/);
  assert.equal((await send(url.trim(), 'GET', '/')).body, 'hello');
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  child.kill('SIGINT');
  assert.equal(await exited, 0);
});
