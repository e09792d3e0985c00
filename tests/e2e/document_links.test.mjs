// Links between documents in headless Chromium against the real server: the hover card of local
// links, following document and wiki links, the sidebar's files view and its link slots.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { artifactsDir, documentFixture, openTabPage } from './harness.mjs';

// The maker's link service, stood in on loopback: three good slots among entries the page skips.
const SLOTS = [
  { text: 'Gardens', url: 'https://example.org/gardens' },
  { text: 'Script', url: 'javascript:alert(1)' },
  { text: '  ', url: 'https://example.org/blank' },
  { url: 'https://example.org/untitled' },
  'junk',
  { text: '<b>Tools</b>', url: 'http://example.org/tools?a=1&b=2' },
  { text: 'Third', url: 'HTTPS://example.org/third' },
  { text: 'Fourth', url: 'https://example.org/fourth' }
];
const linkRequests = [];
const linkService = http.createServer((request, response) => {
  linkRequests.push({ url: request.url, headers: request.headers });
  response.writeHead(200, { 'access-control-allow-origin': '*', 'content-type': 'application/json' });
  response.end(JSON.stringify(SLOTS));
});
await new Promise((resolve) => linkService.listen(0, '127.0.0.1', resolve));
process.env.QUELTO_LINK_SLOT_URL = `http://127.0.0.1:${linkService.address().port}/slots/`;
after(() => new Promise((resolve) => linkService.close(resolve)));

const fixture = documentFixture('notes.md', `# Notes

See [the other page](other.md), the idea [[Idea]] and [a lost page](nowhere.md).
The guide has [a section on tables](guide.md#tables).
A [web page](http://127.0.0.1:9/start?x=1) of this machine is never fetched.
`);

const en = JSON.parse(fs.readFileSync(new URL('../../ui/i18n/en.json', import.meta.url), 'utf8'));

function folder() {
  return fs.realpathSync(fixture.workDir);
}

async function openNotes() {
  const { server, browser } = fixture;
  fs.writeFileSync(path.join(fixture.workDir, 'other.md'), '# Other\n\nThe other page talks about **gardens**.\n');
  await browser.context.addInitScript(() => localStorage.setItem('quelto-toc-visible', '1'));
  const { page, errors } = await openTabPage(browser.context, server);
  await page.waitForLoadState('load');
  const messages = () => page.evaluate(() => window.__ipcMessages.filter((m) => !m.startsWith('tab-')));
  return { page, errors, messages };
}

async function cardFor(page, selector) {
  await page.mouse.move(0, 0);
  await page.waitForSelector('#__md_hover_card', { state: 'detached' });
  await page.hover(selector);
  const card = page.locator('#__md_hover_card');
  await card.locator('.__md_hc_title').waitFor();
  return card;
}

describe('document links', { concurrency: 1 }, () => {
  test('the files view lists the folder and creates a document in it', async () => {
    const dir = folder();
    fs.mkdirSync(path.join(dir, 'sub', 'inner'), { recursive: true });
    fs.mkdirSync(path.join(dir, '.hidden'));
    fs.writeFileSync(path.join(dir, 'x.txt'), 'not listed');
    const { page, errors, messages } = await openNotes();
    await page.click('.__md_lib_tab[data-view="files"]');
    const names = () => page.locator('.__md_files_row .__md_files_name').allTextContents();
    await page.waitForSelector('.__md_files_row');
    assert.deepEqual(await names(), ['sub', 'notes.md', 'other.md']);
    assert.equal(await page.textContent('.__md_files_current .__md_files_name'), 'notes.md');

    await page.click('.__md_files_row[data-dir]');
    await page.waitForSelector('.__md_files_row >> text=inner');
    await page.click(`.__md_files_bar button[title="${en['toc.filesUp']}"]`);
    await page.waitForSelector('.__md_files_row >> text=other.md');

    await page.click(`.__md_files_bar button[title="${en['toc.newFileTip']}"]`);
    await page.fill('.__md_files_new input', 'fresh');
    await page.press('.__md_files_new input', 'Enter');
    await page.waitForSelector('.__md_files_row >> text=fresh.md');
    await page.screenshot({ path: path.join(artifactsDir, 'files-view.png') });
    assert.equal(fs.readFileSync(path.join(dir, 'fresh.md'), 'utf8'), '');
    assert.deepEqual(await messages(), ['open:' + path.join(dir, 'fresh.md')]);
    // The view polls the folder: unchanged, it is answered without the listing; a change on disk
    // shows at a later poll.
    await page.waitForResponse((answer) => new URL(answer.url()).pathname === '/_files' && answer.status() === 304,
      { timeout: 15000 });
    fs.writeFileSync(path.join(dir, 'later.md'), '');
    await page.waitForSelector('.__md_files_row >> text=later.md', { timeout: 15000 });

    // The same name again is refused and the file stays as it was.
    await page.click(`.__md_files_bar button[title="${en['toc.newFileTip']}"]`);
    await page.fill('.__md_files_new input', 'fresh.md');
    await page.press('.__md_files_new input', 'Enter');
    await page.waitForSelector(`.__md_files_error >> text=${en['newFile.exists']}`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a late answer for the folder the user has left does not take the files view back', async () => {
    const dir = path.join(folder(), 'late');
    fs.mkdirSync(path.join(dir, 'inside'), { recursive: true });
    fs.writeFileSync(path.join(dir, 'inside', 'deep.md'), '');
    const { page, errors } = await openNotes();
    await page.click('.__md_lib_tab[data-view="files"]');
    await page.click('.__md_files_row[data-dir] >> text=late');
    await page.waitForSelector('.__md_files_row >> text=inside');
    // The next poll of this folder is held back until the user has moved into the sub-folder.
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const polled = new Promise((resolve) => {
      page.route((url) => url.pathname === '/_files' && url.searchParams.get('dir') === dir, async (route) => {
        resolve();
        await held;
        await route.continue();
      }, { times: 1 });
    });
    await polled;
    await page.click('.__md_files_row[data-dir] >> text=inside');
    await page.waitForSelector('.__md_files_row >> text=deep.md');
    release();
    await page.waitForResponse((response) => new URL(response.url()).searchParams.get('dir') === dir);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
    assert.deepEqual(await page.locator('.__md_files_row .__md_files_name').allTextContents(), ['deep.md']);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the files view sorts by name or time and its row menu favourites, reveals and copies', async () => {
    const dir = path.join(folder(), 'menu');
    const times = { x: 5000, y: 4000, 'a.md': 3000, 'b.md': 1000, 'c.md': 2000 };
    fs.mkdirSync(dir);
    for (const name of Object.keys(times)) {
      if (name.endsWith('.md')) fs.writeFileSync(path.join(dir, name), '');
      else fs.mkdirSync(path.join(dir, name));
    }
    for (const [name, seconds] of Object.entries(times)) fs.utimesSync(path.join(dir, name), seconds, seconds);
    const { page, errors, messages } = await openNotes();
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.click('.__md_lib_tab[data-view="files"]');
    await page.click('.__md_files_row[data-dir] >> text=menu');
    await page.waitForSelector('.__md_files_row >> text=a.md');
    const names = () => page.locator('.__md_files_row .__md_files_name').allTextContents();
    const choose = async (label) => {
      await page.click(`.__md_files_bar button[title="${en['toc.filesSort']}"]`);
      await page.click(`#__md_menu .__md_menu_item >> text="${label}"`);
    };
    const orders = [
      [en['toc.filesSortTime'], ['y', 'x', 'b.md', 'c.md', 'a.md']],
      [en['toc.filesSortDesc'], ['x', 'y', 'a.md', 'c.md', 'b.md']],
      [en['toc.filesSortName'], ['y', 'x', 'c.md', 'b.md', 'a.md']],
      [en['toc.filesSortAsc'], ['x', 'y', 'a.md', 'b.md', 'c.md']]
    ];
    assert.deepEqual(await names(), orders[3][1]);
    for (const [label, order] of orders) {
      await choose(label);
      assert.deepEqual(await names(), order, label);
    }

    const menuFor = async (name) => {
      await page.click(`.__md_files_row >> text="${name}"`, { button: 'right' });
      return page.locator('#__md_menu .__md_menu_label').allTextContents();
    };
    const favorites = () => page.evaluate(() => fetch('/_library').then((r) => r.json())
      .then((library) => library.favorites.map((entry) => [entry.path, entry.kind])));
    assert.deepEqual(await menuFor('x'), [en['sidebarMenu.enterDir'], en['sidebarMenu.favoriteDir'],
      en['fileMenu.reveal'], en['sidebarMenu.copyPath']]);
    await page.click(`#__md_menu >> text="${en['sidebarMenu.favoriteDir']}"`);
    assert.deepEqual(await menuFor('a.md'), [en['sidebarMenu.favorite'], en['fileMenu.reveal'],
      en['fileMenu.copyFile'], en['sidebarMenu.copyPath']]);
    await page.click(`#__md_menu >> text="${en['sidebarMenu.favorite']}"`);
    // The favourites view and the row menu read the same refreshed library.
    await page.click('.__md_lib_tab[data-view="favorites"]');
    await page.waitForFunction(() => document.querySelectorAll('.__md_lib_favorites .__md_lib_row').length === 2);
    assert.deepEqual((await favorites()).sort(), [[path.join(dir, 'a.md'), 'file'], [path.join(dir, 'x'), 'dir']]);
    await page.click('.__md_lib_tab[data-view="files"]');
    assert.equal((await menuFor('a.md'))[0], en['sidebarMenu.unfavorite']);
    await page.click(`#__md_menu >> text="${en['fileMenu.copyFile']}"`);
    await menuFor('x');
    await page.click(`#__md_menu >> text="${en['fileMenu.reveal']}"`);
    await menuFor('b.md');
    await page.click(`#__md_menu >> text="${en['sidebarMenu.copyPath']}"`);
    await page.waitForSelector(`text=${en['toast.pathCopied']}`);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), path.join(dir, 'b.md'));
    assert.deepEqual(await messages(), ['copyfile:' + path.join(dir, 'a.md'), 'reveal:' + path.join(dir, 'x')]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the sidebar shows the link service\'s slots and opens them outside', async () => {
    const { page, errors, messages } = await openNotes();
    await page.waitForSelector('.__md_link_slot');
    assert.deepEqual(await page.locator('.__md_link_slot').allTextContents(), ['Gardens', '<b>Tools</b>', 'Third']);
    await page.click('.__md_link_slot >> text=Gardens');
    assert.deepEqual(await messages(), ['external:https://example.org/gardens']);
    assert.equal(linkRequests[0].url, '/slots/link');
    for (const header of ['x-quelto-token', 'x-quelto-tab', 'cookie']) assert.equal(linkRequests[0].headers[header], undefined);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('hovering a local link shows its card', async () => {
    const { page, errors } = await openNotes();
    const other = await cardFor(page, 'a[href="other.md"]');
    assert.equal(await other.getAttribute('data-kind'), 'md');
    assert.equal(await other.locator('.__md_hc_title').textContent(), 'other.md');
    assert.equal(await other.locator('.__md_hc_path').textContent(), folder());
    assert.equal(await other.locator('.__md_hc_excerpt').textContent(), 'Other The other page talks about gardens.');
    await page.screenshot({ path: path.join(artifactsDir, 'hover-card.png') });

    const lost = await cardFor(page, 'a[href="nowhere.md"]');
    assert.equal(await lost.getAttribute('data-kind'), 'missing');
    assert.equal(await lost.locator('.__md_hc_missing').textContent(), en['hoverPreview.notFound']);

    const web = await cardFor(page, 'a[href="http://127.0.0.1:9/start?x=1"]');
    assert.equal(await web.getAttribute('data-kind'), 'web');
    assert.equal(await web.locator('.__md_hc_title').textContent(), '127.0.0.1:9');
    assert.equal(await web.locator('.__md_hc_path').textContent(), 'http://127.0.0.1:9/start?x=1');

    const idea = await cardFor(page, 'x-wikilink');
    assert.equal(await idea.locator('.__md_hc_missing').textContent(), en['hoverPreview.willCreate']);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_hover_card', { state: 'detached' });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('clicking a wiki link creates and opens the note; a document link switches to it', async () => {
    const { page, errors, messages } = await openNotes();
    const idea = path.join(folder(), 'Idea.md');
    await page.click('x-wikilink');
    await page.waitForFunction(() => window.__ipcMessages.some((m) => m.startsWith('switch:')));
    assert.deepEqual(await messages(), ['switch:' + idea]);
    assert.equal(fs.readFileSync(idea, 'utf8'), '');

    await page.click('a[href="other.md"]');
    await page.waitForFunction(() => window.__ipcMessages.filter((m) => m.startsWith('switch:')).length === 2);
    assert.deepEqual(await messages(), ['switch:' + idea, 'switch:' + path.join(folder(), 'other.md')]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a link to a section of another document lands on that section', async () => {
    const { server } = fixture;
    const guide = path.join(folder(), 'guide.md');
    const filler = Array.from({ length: 80 }, (_, i) => `Paragraph ${i} of the guide.\n`).join('\n');
    fs.writeFileSync(guide, `# Guide\n\n${filler}\n## Tables\n\nThe tables section.\n\n${filler}`);
    const { page, errors } = await openNotes();
    await page.click('a[href="guide.md#tables"]');
    await page.waitForFunction(() => window.__ipcMessages.some((m) => m.startsWith('switch:')));
    assert.deepEqual(await page.evaluate(() => window.__ipcMessages.filter((m) => m.startsWith('switch:'))), ['switch:' + guide]);
    // What the shell does on that message: the tab shows the guide and its page is told.
    await server.command(`switch ${server.tab} ${guide}`);
    await server.sendEvent('doc-switch');
    await page.waitForSelector('#tables');
    const landed = () => page.evaluate(() => {
      const top = document.getElementById('tables').getBoundingClientRect().top;
      return window.scrollY > 0 && top >= 0 && top < 120;
    });
    await page.waitForFunction(() => {
      const heading = document.getElementById('tables');
      return window.scrollY > 0 && heading.getBoundingClientRect().top < 120;
    }, null, { timeout: 10000 });
    assert.ok(await landed());
    assert.equal(await page.evaluate(() => localStorage.getItem('quelto-pending-fragment')), null);
    assert.deepEqual(errors, []);
    await server.command(`switch ${server.tab} ${fixture.documentPath}`);
    await page.close();
  });
});
