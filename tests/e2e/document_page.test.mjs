// The document page of a tab in headless Chromium against the real server: rendering, the messages
// to the host, the headers of API calls, in-place refresh, theme and translation, inert raw scripts.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, documentFixture, openTabPage, refreshedBy, scrollAtRest, startRecorder } from './harness.mjs';

const DOCUMENT = `# Field notes

A paragraph with **bold**, *emphasis*, \`inline code\`, a [link](https://example.com) and a footnote[^1].

## Lists and quotes

- first item
- second item
- [x] a finished task

> [!TIP]
> Read slowly.

\`\`\`js
const answer = 42;
\`\`\`

| name | value |
| ---- | ----- |
| alpha | 1 |

<script>window.__rawScriptRan = true;</script>

<img src="nowhere.png" onerror="window.__rawHandlerRan = true">

[^1]: The footnote text.
`;

const fixture = documentFixture('notes.md', DOCUMENT);

// A mark that only survives while the page is not loaded again.
const markPage = (page) => page.evaluate(() => { window.__samePage = true; });
const stillSamePage = (page) => page.evaluate(() => window.__samePage === true);

describe('document page', { concurrency: 1 }, () => {
  test('renders the document inside the chrome, with no script errors', async () => {
    const { server, browser } = fixture;
    const { page, errors } = await openTabPage(browser.context, server);
    await page.waitForLoadState('load');
    assert.equal(await page.textContent('h1'), 'Field notes');
    assert.equal(await page.locator('blockquote.alert-tip').count(), 1);
    assert.equal(await page.locator('table td', { hasText: 'alpha' }).count(), 1);
    assert.equal(await page.locator('#__md_titlebar').count(), 1);
    assert.ok(await page.locator('[data-md-line]').count() >= 5, 'blocks carry their source lines');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('posts "tab-parsed" and then "tab-ready" to the host, once each', async () => {
    const { server, browser } = fixture;
    const { page } = await openTabPage(browser.context, server);
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    await page.waitForTimeout(700);  // past the latest moment a second post could come
    const messages = await page.evaluate(() => window.__ipcMessages.filter((m) => m.startsWith('tab-')));
    assert.deepEqual(messages.filter((m) => m === 'tab-parsed' || m === 'tab-ready'), ['tab-parsed', 'tab-ready']);
    await page.close();
  });

  test('API calls carry the token and tab headers to the own origin only', async () => {
    const { server, browser } = fixture;
    const recorder = await startRecorder();
    try {
      const { page } = await openTabPage(browser.context, server);
      await page.waitForLoadState('load');
      const own = page.waitForRequest((request) => request.url().includes('/_title'));
      await page.evaluate(() => fetch('/_title'));
      const headers = (await own).headers();
      assert.equal(headers['x-quelto-token'], server.token);
      assert.equal(headers['x-quelto-tab'], String(server.tab));

      await page.evaluate(async (origin) => {
        await fetch(origin + '/plain');
        await fetch(origin + '/with-headers', { headers: { 'x-custom': 'kept' } }).catch(() => {});
        await fetch(new Request(origin + '/request-object'));
      }, recorder.origin);
      assert.ok(recorder.requests.length >= 2);
      for (const { headers: seen } of recorder.requests) {
        assert.equal(seen['x-quelto-token'], undefined);
        assert.equal(seen['x-quelto-tab'], undefined);
        assert.doesNotMatch(seen['access-control-request-headers'] || '', /x-quelto/);
      }
      await page.close();
    } finally {
      await recorder.close();
    }
  });

  test('a script in the raw HTML of the document renders as markup but does not run', async () => {
    const { server, browser } = fixture;
    const { page } = await openTabPage(browser.context, server);
    await page.waitForLoadState('load');
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => window.__rawScriptRan), undefined);
    assert.equal(await page.evaluate(() => window.__rawHandlerRan), undefined);
    assert.equal(await page.evaluate(() =>
      Array.from(document.scripts).some((s) => s.textContent.includes('__rawScriptRan'))), true);
    await page.close();
  });

  test('the page policy lets only our own scripts run: the nonce and our script routes', async () => {
    const { server, browser } = fixture;
    const answer = await fetch(`${server.origin}/?tab=${server.tab}`, { headers: { cookie: `quelto_token=${server.token}` } });
    const policy = answer.headers.get('content-security-policy');
    assert.match(policy, /^script-src 'nonce-[0-9a-f]{32}' /);
    assert.doesNotMatch(policy, /'self' |'self';|unsafe-eval|unsafe-inline/);
    assert.match(policy, new RegExp(` ${server.origin}/_editjs/edit\\.js `));
    assert.match(policy, /frame-ancestors 'self'/);
    assert.equal(answer.headers.get('x-content-type-options'), 'nosniff');
    assert.equal(answer.headers.get('cache-control'), 'no-store');

    const { page, errors } = await openTabPage(browser.context, server);
    await page.waitForLoadState('load');
    await page.evaluate(() => window.__mdLoadEditJs());  // one of our script routes loads by address
    const refused = await page.evaluate(() => new Promise((resolve) => {
      document.addEventListener('securitypolicyviolation', (event) => resolve(event.blockedURI), { once: true });
      setTimeout(() => resolve(null), 2000);
      const script = document.createElement('script');
      script.src = '/_tabs/resync';  // same origin, but not a script route of ours
      document.head.appendChild(script);
    }));
    assert.equal(refused, `${server.origin}/_tabs/resync`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a page carries its values and its document; what every page shares comes once from the cache', async () => {
    const { server, browser } = fixture;
    const answer = await fetch(`${server.origin}/?tab=${server.tab}`, { headers: { cookie: `quelto_token=${server.token}` } });
    const html = await answer.text();
    assert.ok(html.length < 24 * 1024, `the page's own bytes: ${html.length}`);
    assert.match(html, /<link rel="stylesheet" href="\/_page\/main\.css\?v=[0-9a-f]+">/);

    // The second page of the same browser loads nothing shared again: each address names its text.
    const shared = async () => {
      const { page, errors } = await openTabPage(browser.context, server);
      await page.waitForLoadState('load');
      const loads = await page.evaluate(() => performance.getEntriesByType('resource')
        .filter((entry) => entry.name.includes('/_page/')).map((entry) => ({ name: entry.name, bytes: entry.transferSize })));
      assert.ok(await page.locator('#__md_titlebar').isVisible());
      assert.deepEqual(errors, []);
      await page.close();
      return loads;
    };
    await shared();
    const again = await shared();
    assert.ok(again.length >= 5, JSON.stringify(again));
    assert.deepEqual(again.filter((load) => load.bytes > 0), [], 'every shared asset from the cache');
  });

  test('the page event "reload" after a change on disk refreshes the content in place', async () => {
    const { server, browser, documentPath } = fixture;
    const { page, errors } = await openTabPage(browser.context, server);
    await page.waitForLoadState('load');
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    await markPage(page);
    // The body's scripts: the lazy-load stub may add its editing bundle to the head at any idle moment.
    const scriptsBefore = await page.evaluate(() => document.body.querySelectorAll('script').length);
    fs.writeFileSync(documentPath, DOCUMENT.replace('# Field notes', '# Field notes, revised')
      .replace('window.__rawScriptRan', 'window.__rawScriptRanAfterRefresh'));
    await server.command(`render ${server.tab}`);
    await server.sendEvent('reload');
    await page.waitForFunction(() => document.querySelector('h1').textContent === 'Field notes, revised');
    assert.equal(await stillSamePage(page), true, 'the page was not loaded again');
    assert.equal(await page.locator('#__md_titlebar').count(), 1, 'the chrome stays as it was');
    assert.equal(await page.locator('h1').count(), 1);
    assert.equal(await page.evaluate(() => document.body.querySelectorAll('script').length), scriptsBefore,
      'no page script came in twice');
    assert.equal(await page.evaluate(() => window.__rawScriptRanAfterRefresh), undefined);
    assert.deepEqual(errors, []);
    fs.writeFileSync(documentPath, DOCUMENT);
    await server.command(`render ${server.tab}`);
    await server.sendEvent('reload');
    await page.waitForFunction(() => document.querySelector('h1').textContent === 'Field notes');
    await page.close();
  });

  test('a later change re-renders only the changed blocks and moves the source lines after them', async () => {
    const { server, browser, documentPath } = fixture;
    // The editing routes answer from here, so the page's line diff meets a known text.
    const changed = DOCUMENT.replace('and a footnote[^1].', 'and a footnote[^1].\nNow on two lines.');
    let served = DOCUMENT;
    const renders = [];
    const { page, errors } = await openTabPage(browser.context, server);
    await page.route('**/_edit/content*', (route) =>
      route.fulfill({ contentType: 'application/json', body: JSON.stringify({ content: served, path: documentPath }) }));
    await page.route('**/_edit/render', (route) => {
      const request = JSON.parse(route.request().postData());
      renders.push({ start: request.start, end: request.end });
      const html = '<p data-md-line="3">Patched paragraph</p>\n' +
        '<section class="md-footnotes"><hr><div class="md-fn-item" id="md-fn-1">Patched note</div></section>';
      route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, html }) });
    });
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    await markPage(page);
    const linesBefore = await page.evaluate(() => {
      const heading = document.querySelector('h2');
      heading.__tagged = true;
      document.querySelector('h1').__tagged = true;
      return Number(heading.getAttribute('data-md-line'));
    });

    served = changed;
    assert.equal(await refreshedBy(page, () => server.sendEvent('reload')), 'blocks');
    assert.match(await page.textContent('body'), /Patched paragraph/);
    // The paragraph and its new line are rendered; the heading before cannot take in a changed line.
    assert.deepEqual(renders, [{ start: 3, end: linesBefore }]);
    assert.equal(await page.evaluate(() => document.querySelector('h2').__tagged), true, 'the later block is the same element');
    assert.equal(await page.evaluate(() => document.querySelector('h1').__tagged), true, 'the heading before is left alone');
    assert.equal(await page.getAttribute('h2', 'data-md-line'), String(linesBefore + 1));
    assert.equal(await page.locator('h1').count(), 1);
    assert.deepEqual(await page.locator('.md-footnotes').allTextContents(), ['Patched note'], 'one footnote section, the new one');

    // An opened fence changes the meaning of every line after it: the whole body is taken afresh.
    served = changed.replace('Now on two lines.', '```');
    assert.equal(await refreshedBy(page, () => server.sendEvent('reload')), 'document');
    assert.equal(renders.length, 1);
    assert.equal(await stillSamePage(page), true);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('theme and translation switch in place', async () => {
    const { server, browser } = fixture;
    const { page } = await openTabPage(browser.context, server, { theme: 'light' });
    await page.waitForLoadState('load');
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    await markPage(page);
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    const lightBackground = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);

    await server.sendEvent('theme-changed:dark');
    await page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'dark');
    await page.waitForFunction((light) => getComputedStyle(document.body).backgroundColor !== light, lightBackground);
    // The window brings a page that follows the system back in step through these two, and is told nothing.
    assert.equal(await page.evaluate(() => window.__isThemeDark()), true);
    await page.evaluate(() => window.__toggleTheme());
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    assert.equal(await page.evaluate(() => window.__ipcMessages.some((m) => m.startsWith('theme:'))), false);

    const minimize = page.locator('#__md_tb_min');
    const before = await minimize.getAttribute('title');
    await page.evaluate(() => {
      window.__i18n = { ...window.__i18n, 'titlebar.minimize': 'Minimieren' };
      window.__applyI18n(document);
    });
    assert.equal(await minimize.getAttribute('title'), 'Minimieren');
    assert.notEqual(before, 'Minimieren');
    assert.equal(await stillSamePage(page), true);
    await page.close();
  });

  test('page events: a colour scheme applies in place, an open failure shows a toast, another language reloads', async () => {
    const { server, browser } = fixture;
    const { page } = await openTabPage(browser.context, server, { theme: 'light' });
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    await markPage(page);

    await server.sendEvent('color-scheme:nord');
    await page.waitForFunction(() => document.documentElement.getAttribute('data-color-scheme') === 'nord');
    assert.equal(await page.evaluate(() => localStorage.getItem('quelto-color-scheme')), 'nord');
    await server.sendEvent('color-scheme:');
    await page.waitForFunction(() => !document.documentElement.hasAttribute('data-color-scheme'));
    assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--md-bg')), '');

    await server.sendEvent('open-failed:The file is gone');
    await page.locator('.__md_toast_error', { hasText: 'The file is gone' }).first().waitFor();

    const own = await page.evaluate(() => window.__lang);
    await server.sendEvent(`lang-changed:${own}`);
    await server.sendEvent('tabs-changed');  // a later event: the one before has been handled
    await page.waitForTimeout(100);
    assert.equal(await stillSamePage(page), true, 'the same language keeps the page');
    const reloaded = page.waitForEvent('load');
    await server.sendEvent(`lang-changed:${own === 'de' ? 'fr' : 'de'}`);
    await reloaded;
    assert.equal(await stillSamePage(page), false);
    await page.close();
  });

  test('a web link goes to the host; footnote references, located lines and the editor cursor scroll the page', async () => {
    const { server, browser } = fixture;
    const { page } = await openTabPage(browser.context, server);
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    await markPage(page);
    await page.click('a[href="https://example.com"]');
    await page.waitForFunction(() => window.__ipcMessages.includes('external:https://example.com'));
    assert.equal(new URL(page.url()).origin, server.origin);

    await page.setViewportSize({ width: 1100, height: 300 });
    await page.click('.md-fn-ref a');
    await page.waitForFunction(() => {
      const note = document.querySelector('.md-fn-item').getBoundingClientRect();
      return note.top >= 0 && note.bottom <= window.innerHeight;
    });

    const inView = (selector) => page.waitForFunction((wanted) => {
      const box = document.querySelector(wanted).getBoundingClientRect();
      return box.bottom > 0 && box.top < window.innerHeight;
    }, selector);
    const tableLine = Number(await page.getAttribute('table', 'data-md-line'));
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.evaluate((line) => window.__mdLocateLine(line + 1), tableLine);  // a line inside the table
    await inView('table');
    await scrollAtRest(page);
    await page.evaluate(() => window.scrollTo(0, 0));
    assert.equal(await page.evaluate(() => document.querySelector('table').getBoundingClientRect().top > window.innerHeight), true);
    await server.sendEvent(`live-cursor:${tableLine}`);
    await inView('table');
    assert.equal(await stillSamePage(page), true);
    await page.close();
  });

  test('screenshots in the light and the dark theme are kept as artifacts', async () => {
    const { server, browser } = fixture;
    for (const theme of ['light', 'dark']) {
      const { page } = await openTabPage(browser.context, server, { theme });
      await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
      await page.waitForTimeout(350);  // the boot cover is gone
      const file = path.join(artifactsDir, `document-page-${theme}.png`);
      await page.screenshot({ path: file, fullPage: true });
      assert.ok(fs.statSync(file).size > 0);
      await page.close();
    }
  });
});
