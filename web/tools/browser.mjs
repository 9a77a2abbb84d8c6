// Headless Debian Chromium as this machine allows it: the system's browser
// (nothing is downloaded) and no network services; playwright-core starts
// and ends it, with a fresh temporary profile each time.
//
// Pages are driven over plain DevTools sessions in a browser context of
// their own, which playwright leaves alone. Its own pages record every
// request with its body: some 25 ms of work per 230 KB frame that a capture
// posts, several times what the rest costs.
import { EventEmitter } from 'node:events';
import { chromium } from 'playwright-core';

export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

const quietArgs = [
  '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

// `extraArgs` add to the quiet set; `launchOptions` go to playwright's
// launch (a tool that ends its own run on Ctrl+C turns its signal handlers
// off). Chromium run as root needs its sandbox off.
export function launchBrowser(extraArgs = [], launchOptions = {}) {
  const sandbox = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  return chromium.launch({ executablePath: chromiumPath, args: [...sandbox, ...quietArgs, ...extraArgs], ...launchOptions });
}

// One target's session, reached through its parent's
// Target.sendMessageToTarget; emits the target's events by method name, and
// 'attached' (session, targetInfo) for each target it is attached to in turn.
class TargetSession extends EventEmitter {
  #post;
  #lastId = 0;
  #calls = new Map();
  #children = new Map();

  constructor(post, sessionId) {
    super();
    this.#post = post;
    this.sessionId = sessionId;
  }

  send(method, params = {}) {
    const id = ++this.#lastId;
    return new Promise((resolve, reject) => {
      this.#calls.set(id, { resolve, reject, method });
      const message = JSON.stringify({ id, method, params });
      this.#post('Target.sendMessageToTarget', { sessionId: this.sessionId, message }).catch((error) => {
        this.#calls.delete(id);
        reject(error);
      });
    });
  }

  receive(text) {
    const message = JSON.parse(text);
    const call = this.#calls.get(message.id);
    if (call) {
      this.#calls.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    const { method, params } = message;
    if (method === 'Target.receivedMessageFromTarget') {
      this.#children.get(params.sessionId)?.receive(params.message);
    } else if (method === 'Target.attachedToTarget') {
      const child = new TargetSession((name, args) => this.send(name, args), params.sessionId);
      this.#children.set(params.sessionId, child);
      this.emit('attached', child, params.targetInfo);
    } else if (method === 'Target.detachedFromTarget') {
      this.#children.delete(params.sessionId);
    }
    if (method) this.emit(method, params);
  }
}

// The browser's own look for /favicon.ico is no page's fault.
function isFaviconMiss(url) {
  return Boolean(url) && new URL(url).pathname === '/favicon.ico';
}

function exceptionText(details) {
  return details.exception?.description ?? details.exception?.value ?? details.text;
}

// Calls `report(text)` for each sign that the target (a page or a worker, and
// the workers it starts) went wrong: an uncaught exception, a console error,
// an error the browser logs for it (a failed load), a crash.
async function watchTarget(session, report) {
  session.on('Runtime.exceptionThrown', ({ exceptionDetails }) => {
    report(`page error: ${exceptionText(exceptionDetails)}`);
  });
  session.on('Runtime.consoleAPICalled', ({ type, args }) => {
    if (type === 'error') report(`console error: ${args.map((arg) => arg.value ?? arg.description).join(' ')}`);
  });
  session.on('Log.entryAdded', ({ entry }) => {
    if (entry.level === 'error' && !isFaviconMiss(entry.url)) report(`console error: ${entry.text} (${entry.url})`);
  });
  session.on('Inspector.targetCrashed', () => report('the page crashed'));
  session.on('attached', (child) => watchTarget(child, report));
  // A worker has no Inspector domain; what a target lacks is not watched.
  const enable = (method, params) => session.send(method, params).catch(() => {});
  await Promise.all([
    enable('Runtime.enable'), enable('Log.enable'), enable('Inspector.enable'),
    enable('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: false }),
  ]);
}

// Opens `url` in a new tab of its own context, `report` told of whatever goes
// wrong (see watchTarget). Resolves once the page has loaded, to
// { evaluate(expression), pressKey(key, code, keyCode), screenshot(clip),
// close() }.
export async function openPage(browser, url, report) {
  const browserSession = await browser.newBrowserCDPSession();
  const { browserContextId } = await browserSession.send('Target.createBrowserContext');
  const { targetId } = await browserSession.send('Target.createTarget', { url: 'about:blank', browserContextId });
  const { sessionId } = await browserSession.send('Target.attachToTarget', { targetId, flatten: false });
  const page = new TargetSession((method, params) => browserSession.send(method, params), sessionId);
  browserSession.on('Target.receivedMessageFromTarget', (event) => {
    if (event.sessionId === sessionId) page.receive(event.message);
  });
  await watchTarget(page, report);
  await page.send('Page.enable');
  const loaded = new Promise((resolve) => page.once('Page.loadEventFired', resolve));
  const { errorText } = await page.send('Page.navigate', { url });
  if (errorText) throw new Error(`cannot open ${url}: ${errorText}`);
  await loaded;
  return {
    async evaluate(expression) {
      const { result, exceptionDetails } = await page.send('Runtime.evaluate', {
        expression, returnByValue: true, awaitPromise: true,
      });
      if (exceptionDetails) throw new Error(`${expression}: ${exceptionText(exceptionDetails)}`);
      return result.value;
    },
    async pressKey(key, code, keyCode) {
      for (const type of ['keyDown', 'keyUp']) {
        await page.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode });
      }
    },
    // PNG bytes of the page, or of `clip` ({ x, y, width, height } in CSS pixels).
    async screenshot(clip) {
      const { data } = await page.send('Page.captureScreenshot', { format: 'png', clip: clip && { ...clip, scale: 1 } });
      return Buffer.from(data, 'base64');
    },
    async close() {
      await browserSession.send('Target.disposeBrowserContext', { browserContextId }).catch(() => {});
      await browserSession.detach().catch(() => {});
    },
  };
}
