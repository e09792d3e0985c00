// The two other pages of a tab: the loading page while the document renders, which turns into the
// document by itself, and the new-tab page of a placeholder tab; a document without a body end,
// which follows its tab's events from the head; and the tab strip every page shares.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { documentFixture, openTabPage } from './harness.mjs';

const fixture = documentFixture('slow.md', '# Arrived\n\nThe document after its render.\n');

const messages = (page) => page.evaluate(() => window.__ipcMessages.slice());

// The page of the tab once its event stream is open, so that events sent from now on reach it;
// `stream` is the answer that opened the stream.
async function openFollowingPage(context, server, tab) {
  const opened = context.waitForEvent('response', (response) => new URL(response.url()).pathname === '/_events');
  const { page, errors } = await openTabPage(context, server, { tab });
  return { page, errors, stream: await opened };
}

// Resolves once the list holds an entry that passes the test, polling it.
async function eventually(list, wanted) {
  for (let round = 0; round < 100; round++) {
    const found = list.find(wanted);
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('nothing wanted arrived');
}

describe('tab pages', { concurrency: 1 }, () => {
  test('the loading page keeps the title bar working and reloads into the document once rendered', async () => {
    const { server, browser } = fixture;
    await server.command(`rendering ${server.tab}`);
    const { page, errors } = await openTabPage(browser.context, server);
    await page.waitForSelector('#__md_loading .__md_load_spin', { state: 'visible' });
    await page.click('#__md_tb_min');
    assert.ok((await messages(page)).includes('titlebar:min'));

    await server.command(`render ${server.tab}`);
    await page.waitForSelector('h1');
    assert.equal(await page.textContent('h1'), 'Arrived');
    assert.equal(await page.locator('#__md_loading').count(), 0);
    await page.waitForFunction(() => !document.getElementById('__md_boot_cover'));
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the split editor's preview frame shows the document without the window chrome", async () => {
    const { server, browser } = fixture;
    const { page, errors } = await openTabPage(browser.context, server);
    await page.waitForSelector('h1');
    await page.evaluate((tab) => {
      const frame = document.createElement('iframe');
      frame.name = 'preview';
      frame.src = `/?tab=${tab}&edit-preview=1`;
      document.body.appendChild(frame);
    }, server.tab);
    const preview = await (await page.waitForSelector('iframe[name="preview"]')).contentFrame();
    await preview.waitForSelector('h1');
    assert.equal(await preview.locator('#__md_titlebar').count(), 0);
    assert.equal(await preview.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--md-titlebar-h').trim()), '0px');
    assert.equal(await page.locator('#__md_titlebar').count(), 1);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the new-tab page creates a document in the offered folder and asks for a picked one', async () => {
    const { server, browser } = fixture;
    const { tab } = await server.command('tab');
    const { page, errors } = await openTabPage(browser.context, server, { tab });
    await page.waitForSelector('#__md_newtab input');
    const created = [];
    await page.route('**/_fscreate', (route) => {
      created.push(JSON.parse(route.request().postData()));
      route.fulfill({ contentType: 'application/json', body: JSON.stringify({ path: '/docs/idea.md' }) });
    });
    await page.fill('#__md_newtab input', 'idea');
    await page.press('#__md_newtab input', 'Enter');
    await page.waitForFunction(() => window.__ipcMessages.some((m) => m.startsWith('open:')));
    assert.equal(created.length, 1);
    assert.equal(created[0].name, 'idea');
    assert.equal(created[0].kind, 'file');
    assert.equal(created[0].dir, await page.evaluate(() => window.__mdNewTabDir));
    assert.ok((await messages(page)).includes('open:/docs/idea.md'));

    await page.unroute('**/_fscreate');
    await page.route('**/_fscreate', (route) =>
      route.fulfill({ status: 409, contentType: 'application/json', body: JSON.stringify({ error: 'exists', path: '/docs/idea.md' }) }));
    await page.press('#__md_newtab input', 'Enter');
    await page.waitForFunction(() => document.querySelector('.__md_newtab_error').textContent !== '');
    assert.equal(await page.textContent('.__md_newtab_error'), await page.evaluate(() => window.__t('newFile.exists')));

    await page.click('#__md_newtab button:not(.__md_primary)');
    assert.ok((await messages(page)).includes('pick-md-file'));
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a document without a body end follows the events of its own tab, not of the active one', async () => {
    const { server, browser, workDir, documentPath } = fixture;
    const { tab } = await server.command(`tab ${documentPath}`);
    const headOnly = path.join(workDir, 'head-only.html');
    fs.writeFileSync(headOnly, '<!DOCTYPE html><html><head><title>h</title></head><body><p id="only">head only</p>');
    await server.command(`page ${tab} ${headOnly}`);
    const { page, errors, stream } = await openFollowingPage(browser.context, server, tab);
    assert.equal(new URL(stream.url()).searchParams.get('tab'), String(tab));

    await page.evaluate(() => { window.__beforeReload = true; });
    await server.sendEvent('reload', tab);
    await page.waitForFunction(() => window.__beforeReload === undefined && document.getElementById('only'));
    assert.deepEqual(errors, []);
    await page.close();
  });

  // An event sent after a page was served and before its event stream opened never reached it: the
  // page catches up once the stream is open, a document refreshed in place as a page without a body
  // end reloaded.
  test('a change told before the page\'s event stream opened reaches the page once it has', async () => {
    const { server, browser, workDir, documentPath } = fixture;
    const before = fs.readFileSync(documentPath, 'utf8');
    const headOnly = path.join(workDir, 'head-only-late.html');
    fs.writeFileSync(headOnly, '<!DOCTYPE html><html><head><title>h</title></head><body><p id="only">head only</p>');
    const eventStream = (url) => url.pathname === '/_events';
    const cases = [
      { tab: server.tab, change: () => fs.writeFileSync(documentPath, '# Changed meanwhile\n'),
        seen: () => document.querySelector('h1')?.textContent === 'Changed meanwhile' },
      { tab: (await server.command(`tab ${documentPath}`)).tab, change: () => {},
        seen: () => window.__served === undefined && !!document.getElementById('only') }
    ];
    await server.command(`page ${cases[1].tab} ${headOnly}`);
    for (const { tab, change, seen } of cases) {
      let release;
      const held = new Promise((resolve) => { release = resolve; });
      let asked;
      const streamAsked = new Promise((resolve) => { asked = resolve; });
      await browser.context.route(eventStream, async (route) => {
        asked();
        await held;
        await route.continue();
      });
      try {
        const opened = openTabPage(browser.context, server, { tab });
        await streamAsked;
        const { page, errors } = await opened;
        await page.evaluate(() => { window.__served = true; });
        change();
        await server.command(`render ${server.tab}`);
        await server.sendEvent('reload', tab);
        release();
        await page.waitForFunction(seen);
        assert.deepEqual(errors, []);
        await page.close();
      } finally {
        release();
        await browser.context.unroute(eventStream);
        fs.writeFileSync(documentPath, before);
        await server.command(`render ${server.tab}`);
      }
    }
  });

  test('after switching documents in place, reading positions are no longer recorded for the previous one', async () => {
    const { server, browser, workDir, documentPath } = fixture;
    const { tab } = await server.command(`tab ${documentPath}`);
    const { page, errors } = await openFollowingPage(browser.context, server, tab);
    const previous = await page.evaluate(() => window.__mdDocPath);
    const recorded = [];
    await page.route('**/_position', (route) => {
      if (route.request().method() === 'POST') recorded.push(JSON.parse(route.request().postData()));
      route.fulfill({ contentType: 'application/json', body: '{"ok":true}' });
    });

    const other = path.join(workDir, 'other.md');
    fs.writeFileSync(other, '# Other\n\n' + 'A paragraph that fills the page.\n\n'.repeat(120));
    await server.command(`switch ${tab} ${other}`);
    await server.sendEvent('doc-switch', tab);
    await page.waitForFunction(() => document.querySelector('h1').textContent === 'Other');
    assert.equal((await eventually(recorded, (entry) => entry.flush)).path, previous);

    await page.waitForTimeout(150);  // the restored position has settled
    await page.evaluate(() => window.scrollTo(0, 600));
    const report = await eventually(recorded, (entry) => !entry.flush && entry.y === 600);
    assert.notEqual(report.path, previous);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the strip is redrawn only for a changed list and shows the incoming tab while a switch is under way', async () => {
    const { server, browser } = fixture;
    const { page, errors } = await openFollowingPage(browser.context, server, server.tab);
    await page.evaluate(() => {
      window.__stripChanges = 0;
      new MutationObserver((records) => { window.__stripChanges += records.length; }).observe(
        document.getElementById('__md_tabstrip'), { childList: true, subtree: true, attributes: true, characterData: true });
      window.__stripDraws = 0;
      const draw = window.__mdRenderTabStrip;
      window.__mdRenderTabStrip = (answer, want) => { draw(answer, want); window.__stripDraws++; };
    });
    // The strip's changes from one "tabs-changed" refresh.
    const refresh = async () => {
      const draws = await page.evaluate(() => { window.__stripChanges = 0; return window.__stripDraws; });
      await server.sendEvent('tabs-changed');
      await page.waitForFunction((before) => window.__stripDraws > before, draws);
      return page.evaluate(() => window.__stripChanges);
    };
    const active = () => page.evaluate(() => Array.from(document.querySelectorAll('#__md_tabstrip .__md_tab_active'), (el) => el.dataset.id));

    // A page waiting for a quiet DOM before it reports its first frame must not be kept waiting.
    await refresh();
    assert.equal(await refresh(), 0, 'an unchanged list leaves the strip alone');
    const { tab: incoming } = await server.command('tab');
    assert.ok(await refresh() > 0, 'a new tab is drawn');
    await page.evaluate((id) => window.__mdStripPreactive(id), incoming);
    assert.deepEqual(await active(), [String(incoming)]);
    assert.equal(await refresh(), 0, 'a refresh during the switch keeps the incoming tab shown');
    assert.deepEqual(await active(), [String(incoming)]);
    await page.evaluate(() => window.__mdStripPreactive(null));
    assert.notDeepEqual(await active(), [String(incoming)]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the welcome dialog over the tab shows the welcome page; Escape inside it closes only the dialog', async () => {
    const { server, browser } = fixture;
    const { page, errors } = await openTabPage(browser.context, server);
    await page.waitForSelector('h1');
    await page.evaluate(() => window.__mdOpenWelcomeDialog());
    const dialog = page.frameLocator('#__md_welcome_frame');
    await dialog.locator('#assoc-card').waitFor();
    assert.match(await dialog.locator('#assoc-card .badge').textContent(), /\S/);
    await dialog.locator('#mode-card').click({ position: { x: 2, y: 2 } });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !window.__mdWelcomeDialogOpen());
    assert.equal(await page.textContent('h1'), 'Arrived');
    assert.deepEqual(errors, []);
    await page.close();
  });
});
