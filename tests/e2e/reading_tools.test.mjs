// The reading view's own tools in headless Chromium, on a long technical README: find, the context
// menu and its messages, key bindings, word count, the table and image viewers, and their texts in
// another language. Screenshots of each tool in light and dark land among the artifacts.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { artifactsDir, documentFixture, openTabPage } from './harness.mjs';

const i18nDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui', 'i18n');
const table = (lang) => JSON.parse(fs.readFileSync(path.join(i18nDir, `${lang}.json`), 'utf8'));
const en = table('en');

// "widget": 5 lowercase and 2 capitalised as whole words, once inside "widgets", twice inside
// "createWidget"; "同步" 4 times; versions such as "v2.10" 3 times.
const section = (n) => `### Release note ${n}

Each release keeps the configuration format stable and documents every option below. The
scheduler retries failed transfers with exponential back-off and logs each attempt.

\`\`\`sh
quelto-sync push --retries ${n} --dry-run
\`\`\`
`;

const WIDE_COLUMNS = ['Platform', 'Architecture', 'Minimum version', 'Installer', 'Signature', 'Auto update',
  'Portable build', 'Shell integration', 'File association', 'Notes'];

const DOCUMENT = `# quelto-sync

A widget for keeping Markdown notes in step across machines. The Widget runs in the background.

## Installation

Download the release for v2.10 or build from source:

\`\`\`sh
git clone https://example.com/quelto-sync.git
cd quelto-sync && make install
\`\`\`

## Configuration

| Option | Type | Default | Meaning |
| ------ | ---- | ------- | ------- |
| interval | seconds | 60 | how often the widget looks for changes |
| remote | URL | none | where notes are pushed |
| conflict | policy | keep-both | what happens when two machines edit one note |

## Platforms

| ${WIDE_COLUMNS.join(' | ')} |
| ${WIDE_COLUMNS.map(() => '---').join(' | ')} |
| Windows 10 and later | x86-64 and ARM64 | 10.0.17763 | MSI and per-user setup | Authenticode, timestamped | built in, daily check | a zip next to the installer | context menu entry | optional, asked at first start | the widget starts minimised |
| macOS | Apple silicon and Intel | 12 Monterey | disk image | notarised | built in | none | Finder quick action | through the Info.plist | menu bar icon only |
| Debian and Ubuntu | x86-64 | Debian 12 | deb package | signed repository | through apt | AppImage | desktop entry | xdg-mime default | tested on v2.11 |

## Architecture

![Architecture of the sync widget](diagram.png)

The widget watches the notes folder, batches changes and pushes them. Widget settings live in
one file; other widgets are planned for v3.0.

## 中文说明

同步工具在后台运行。每次同步之前，它会检查冲突；同步完成后写入日志。如果同步失败，它会重试。

## API

\`\`\`js
import { createWidget } from 'quelto-sync';
const widget = createWidget({ interval: 60 });
\`\`\`

${Array.from({ length: 8 }, (_, i) => section(i + 1)).join('\n')}
`;

const fixture = documentFixture('README.md', DOCUMENT);

// A 320 by 200 PNG: a blue field with a lighter band, enough to see zoom and panning.
function png(width, height) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) row.set(y > 80 && y < 120 ? [147, 197, 253] : [37, 99, 235], 1 + x * 3);
    rows.push(row);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}
const DIAGRAM = png(320, 200);

async function openReadingPage(theme = 'light') {
  const { server, browser } = fixture;
  if (!fixture.imageServed) {  // the document's image, served here until the server has its image route
    await browser.context.route('**/_img?*', (route) => route.fulfill({ contentType: 'image/png', body: DIAGRAM }));
    fixture.imageServed = true;
  }
  const { page, errors } = await openTabPage(browser.context, server, { theme });
  await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
  await page.waitForFunction(() => document.querySelector('img').complete);
  await page.waitForTimeout(350);  // the boot cover is gone
  return { page, errors };
}

const messages = (page) => page.evaluate(() => window.__ipcMessages.slice());
const posted = (page, text) => page.waitForFunction((wanted) => window.__ipcMessages.includes(wanted), text);
const shot = (page, name, theme) => page.screenshot({ path: path.join(artifactsDir, `reading-tools-${name}-${theme}.png`) });

async function find(page, query) {
  await page.fill('#__md_find_input', query);
  await page.waitForFunction((q) => {
    const count = document.querySelector('.__md_find_count').textContent;
    return document.querySelector('#__md_find_input').value === q && (q === '' || count !== '');
  }, query);
  await page.waitForTimeout(200);  // past the typing pause
  return page.textContent('.__md_find_count');
}

async function contextMenuAt(page, selector) {
  await page.click(selector, { button: 'right' });
  await page.waitForSelector('#__md_menu');
}

const menuEntry = (page, key, level = '') =>
  page.locator(`#__md_menu${level} .__md_menu_item`, { hasText: en[key] }).first();

describe('reading tools', { concurrency: 1 }, () => {
  test('find counts Latin and CJK matches, honours its options and steps through them both ways', async () => {
    const { page, errors } = await openReadingPage();
    await page.keyboard.press('Control+f');
    await page.waitForSelector('#__md_findbar:not([hidden])');
    assert.equal(await page.getAttribute('#__md_find_input', 'placeholder'), en['findbar.searchPh']);
    assert.equal(await page.isVisible('.__md_find_replace_toggle'), true, 'the reading view replaces in the file');

    const cases = [
      { query: 'widget', options: [], total: 10 },
      { query: 'widget', options: ['W'], total: 7 },
      { query: 'widget', options: ['W', 'Aa'], total: 5 },
      { query: '同步', options: [], total: 4 },
      { query: 'v\\d+\\.\\d+', options: ['.*'], total: 3 },
      { query: 'v\\d+\\.\\d+', options: [], total: 0 },
      { query: '(unclosed', options: ['.*'], total: 0 }
    ];
    for (const { query, options, total } of cases) {
      for (const option of options) await page.click(`.__md_find_toggle:text-is("${option}")`);
      await page.evaluate(() => window.scrollTo(0, 0));  // a new query starts at the first match in view
      const count = await find(page, query);
      assert.equal(count, total ? `1/${total}` : '0/0', `${query} with ${options.join('+') || 'no options'}`);
      assert.equal(await page.evaluate(() => (CSS.highlights.get('md-find') || { size: 0 }).size), total);
      for (const option of options) await page.click(`.__md_find_toggle:text-is("${option}")`);
    }
    assert.equal(await page.locator('#__md_findbar.__md_find_invalid').count(), 0, 'the last case was fixed by its toggle');

    assert.equal(await find(page, '同步'), '1/4');
    const current = () => page.evaluate(() => [...CSS.highlights.get('md-find-current')][0].toString());
    assert.equal(await current(), '同步');
    await page.press('#__md_find_input', 'Enter');
    assert.equal(await page.textContent('.__md_find_count'), '2/4');
    await page.press('#__md_find_input', 'Shift+Enter');
    await page.press('#__md_find_input', 'Shift+Enter');
    assert.equal(await page.textContent('.__md_find_count'), '4/4', 'stepping back from the first wraps to the last');
    await page.click('.__md_find_step >> nth=1');
    assert.equal(await page.textContent('.__md_find_count'), '1/4');

    // The current match far down the page is scrolled into view.
    assert.equal(await find(page, 'Release note 8'), '1/1');
    assert.ok(await page.evaluate(() => {
      const box = [...CSS.highlights.get('md-find-current')][0].getBoundingClientRect();
      return box.top >= 0 && box.bottom <= innerHeight;
    }));

    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_findbar', { state: 'hidden' });
    assert.equal(await page.evaluate(() => CSS.highlights.size), 0);
    assert.deepEqual((await messages(page)).filter((m) => m === 'close-window' || m === 'tab-close'), [],
      'Esc closed the bar, not the document');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('find keeps its matches through an in-place refresh of the document', async () => {
    const { server, documentPath } = fixture;
    const { page, errors } = await openReadingPage();
    await page.evaluate(() => { window.__samePage = true; });
    await page.keyboard.press('Control+f');
    assert.equal(await find(page, 'widget'), '1/10');
    await page.press('#__md_find_input', 'Enter');
    await page.press('#__md_find_input', 'Enter');

    const refreshed = page.evaluate(() => new Promise((resolve) =>
      window.addEventListener('md-content-updated', () => resolve(true), { once: true })));
    fs.writeFileSync(documentPath, DOCUMENT.replace('## Installation', 'One more widget.\n\n## Installation'));
    await server.command(`render ${server.tab}`);
    await server.sendEvent('reload');
    await refreshed;
    await page.waitForFunction(() => document.querySelector('.__md_find_count').textContent.endsWith('/11'));
    assert.equal(await page.evaluate(() => window.__samePage), true, 'the page was not loaded again');
    assert.equal(await page.evaluate(() => CSS.highlights.get('md-find').size), 11);
    assert.equal(await page.textContent('.__md_find_count'), '4/11', 'the match shown before stays current');
    assert.equal(await page.evaluate(() => [...CSS.highlights.get('md-find-current')][0].startContainer.parentElement.closest('td') !== null), true);
    fs.writeFileSync(documentPath, DOCUMENT);
    await server.command(`render ${server.tab}`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the context menu opens on the document and its entries post to the host', async () => {
    const { page, errors } = await openReadingPage();
    await contextMenuAt(page, 'p >> nth=0');
    const labels = await page.locator('#__md_menu > .__md_menu_item').allTextContents();
    // The settings are offered before their scripts have loaded.
    for (const key of ['previewMenu.navBack', 'previewMenu.navFwd', 'previewMenu.copy', 'previewMenu.selectAll',
      'previewMenu.openFile', 'previewMenu.newFile', 'previewMenu.theme', 'previewMenu.printOrExport', 'previewMenu.about',
      'previewMenu.appearanceSettings']) {
      assert.ok(labels.includes(en[key]), `${key} in ${labels.join(', ')}`);
    }
    assert.equal(await menuEntry(page, 'previewMenu.copy').isDisabled(), true, 'nothing selected to copy');
    await menuEntry(page, 'previewMenu.navBack').click();
    await posted(page, 'nav-back');
    assert.equal(await page.locator('#__md_menu').count(), 0, 'a choice closes the menu');

    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.navFwd').click();
    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.openFile').click();
    await posted(page, 'pick-md-file');
    assert.ok((await messages(page)).includes('nav-forward'));

    // Print / Export > Export as PDF: the page prepares its print layout until the host reports.
    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.printOrExport').hover();
    await page.waitForSelector('#__md_menu_1');
    await menuEntry(page, 'previewMenu.exportPdf', '_1').click();
    await posted(page, 'export-pdf:rgb(255,255,255)');
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('__md_printing')), true);
    await page.evaluate(() => window.__mdExportPdfDone(true, 'C:\\out\\README.pdf', ''));
    await page.locator('.__md_toast_success', { hasText: en['exportPdf.success'].replace('{path}', 'C:\\out\\README.pdf') }).first().waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('__md_printing')), false);
    // A failure is said in the interface language, the path it could not write included.
    for (const [error, said] of [['disk full', 'disk full'],
      ['写入文件失败: /out/a: b.pdf: Permission denied', en['serverMsg.writeFileFailed'].replace('{path}', '/out/a: b.pdf').replace('{msg}', 'Permission denied')]]) {
      await page.evaluate((text) => window.__mdExportPdfDone(false, '', text), error);
      await page.locator('.__md_toast_error', { hasText: en['exportPdf.failed'].replace('{msg}', said) }).first().waitFor();
    }

    // Print / Export > Print... and Ctrl+Shift+P: the browser's print dialog, over the page prepared for paper.
    await page.evaluate(() => {
      window.__prints = [];
      window.print = () => window.__prints.push(document.documentElement.classList.contains('__md_printing'));
    });
    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.printOrExport').hover();
    await page.waitForSelector('#__md_menu_1');
    await menuEntry(page, 'previewMenu.print', '_1').click();
    await page.keyboard.press('Control+Shift+P');
    assert.deepEqual(await page.evaluate(() => window.__prints), [true, true]);
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('__md_printing')), false);

    // Theme > Dark, checked the next time.
    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.theme').hover();
    await menuEntry(page, 'previewMenu.theme.dark', '_1').click();
    await posted(page, 'theme:dark');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.theme').hover();
    assert.equal(await menuEntry(page, 'previewMenu.theme.dark', '_1').getAttribute('aria-checked'), 'true');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.__md_menu').count(), 0, 'Esc closes the submenu, then the menu');

    // A selection can be copied and the whole document selected.
    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.selectAll').click();
    assert.match(await page.evaluate(() => String(document.getSelection())), /同步工具在后台运行/);
    await contextMenuAt(page, 'p >> nth=0');
    assert.equal(await menuEntry(page, 'previewMenu.copy').isDisabled(), false);
    await page.keyboard.press('Escape');

    // The settings entry loads the panel and opens it.
    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.appearanceSettings').click();
    await page.waitForSelector('#__md_settings[data-ready="1"]');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_settings', { state: 'detached' });

    // Edit > in place loads the editing scripts and enters the mode; the host learns of it.
    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.edit').hover();
    await menuEntry(page, 'previewMenu.editLive', '_1').click();
    await posted(page, 'tab-editing:1');

    // The page's own chrome and fields keep the browser's menu.
    await page.click('#__md_tb_title', { button: 'right' });
    assert.equal(await page.locator('#__md_menu').count(), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the external editor, from the menu or its key, is asked for the selected text\'s line; its failure is shown', async () => {
    const { page } = await openReadingPage();
    const asked = [];
    await page.route('**/_open-source', (route) => {
      asked.push(route.request().postDataJSON());
      route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'Failed to open editor: no vim' }) });
    });
    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.edit').hover();
    await menuEntry(page, 'previewMenu.editWithExternal', '_1').click();
    await page.locator('.__md_toast_error', { hasText: 'Failed to open editor: no vim' }).first().waitFor();
    assert.equal(typeof asked[0].text, 'string');

    await page.evaluate(() => localStorage.setItem('quelto-shortcuts', JSON.stringify({ externalEdit: 'Ctrl+Shift+E' })));
    await page.reload();
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    const selected = await page.evaluate(() => {
      getSelection().selectAllChildren(document.querySelector('p'));
      return String(getSelection()).trim();
    });
    const answered = page.waitForResponse((response) => new URL(response.url()).pathname === '/_open-source');
    await page.keyboard.press('Control+Shift+E');
    await answered;
    assert.deepEqual(asked[1], { text: selected });
    await page.evaluate(() => localStorage.removeItem('quelto-shortcuts'));
    await page.close();
  });

  test('the new-file dialog creates beside the document and opens it for editing; the about box names the version', async () => {
    const { page, errors } = await openReadingPage();
    const created = [];
    await page.route('**/_fscreate', (route) => {
      const body = JSON.parse(route.request().postData());
      created.push(body);
      if (body.name === 'taken') return route.fulfill({ status: 409, contentType: 'application/json', body: '{"error":"exists"}' });
      return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ path: `${body.dir}/${body.name}.md` }) });
    });
    const folder = path.dirname(fixture.documentPath);
    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.newFile').click();
    await page.waitForSelector('#__md_dialog_newfile');
    assert.equal(await page.textContent('#__md_dialog_newfile .__md_dialog_title'), en['newFile.title']);
    assert.match(await page.textContent('#__md_dialog_newfile .__md_dialog_hint'), new RegExp(folder.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    await page.keyboard.type('taken');
    await page.keyboard.press('Enter');
    await page.locator('.__md_dialog_error', { hasText: en['newFile.exists'] }).first().waitFor();
    await page.fill('#__md_dialog_newfile .__md_input', 'ideas');
    await page.click(`#__md_dialog_newfile button:text-is("${en['newFile.create']}")`);
    await posted(page, `open-new:${folder}/ideas.md`);
    await page.waitForSelector('#__md_dialog_newfile', { state: 'detached' });
    assert.deepEqual(created.map((body) => [body.dir, body.name, body.kind]), [[folder, 'taken', 'file'], [folder, 'ideas', 'file']]);

    await contextMenuAt(page, 'p >> nth=0');
    await menuEntry(page, 'previewMenu.about').click();
    const about = await page.textContent('#__md_dialog_about');
    assert.match(about, /\d+\.\d+\.\d+/);
    assert.ok(about.includes(en['edition.pro']) && about.includes(en['edition.subtitle']), about);
    assert.doesNotMatch(about, /\{\{/);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_dialog_about', { state: 'detached' });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('key bindings of the reading view follow the stored shortcut settings', async () => {
    const { page } = await openReadingPage();
    await page.keyboard.press('F11');
    await page.keyboard.press('Alt+ArrowLeft');
    await page.keyboard.press('Alt+ArrowRight');
    await page.keyboard.press('Escape');  // nothing open: Esc leaves the document
    await posted(page, 'close-window');
    assert.deepEqual((await messages(page)).filter((m) => /^(titlebar:fullscreen|nav-|close-window)/.test(m)),
      ['titlebar:fullscreen', 'nav-back', 'nav-forward', 'close-window']);

    await page.evaluate(() => localStorage.setItem('quelto-shortcuts', JSON.stringify({ fullscreen: 'Ctrl+Shift+U', reload: 'Alt+L' })));
    await page.reload();
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    await page.keyboard.press('F11');
    await page.keyboard.press('Control+Shift+U');
    await posted(page, 'titlebar:fullscreen');
    assert.deepEqual((await messages(page)).filter((m) => m === 'titlebar:fullscreen'), ['titlebar:fullscreen'], 'F11 is no longer bound');
    const reloadAsked = page.waitForRequest((request) => new URL(request.url()).pathname === '/_reload' && request.method() === 'POST');
    await page.keyboard.press('Alt+L');
    await reloadAsked;
    await page.evaluate(() => localStorage.removeItem('quelto-shortcuts'));
    await page.close();
  });

  test('word count: CJK characters one each, runs of letters or digits one each; the badge is off until switched on', async () => {
    const { page, errors } = await openReadingPage();
    const cases = [
      ['', 0], [' \n\t ', 0], ['Hello world', 2], ['你好世界', 4], ['Hello世界123', 4], ['version 2.0.31', 4],
      ["don't stop", 3], ['カタカナとひらがな', 9], ['ラーメン', 4], ['한국어 문장', 5], ['Привет, мир!', 2],
      ['naïve café', 2], ['nai\u0308ve', 1], ['emoji 😀 test', 2], ['１２３ 全角', 3], ['a-b_c', 3]
    ];
    const counted = await page.evaluate((texts) => texts.map((text) => window.__mdCountWords(text)), cases.map((c) => c[0]));
    assert.deepEqual(counted.map((n, i) => [cases[i][0], n]), cases);

    assert.equal(await page.locator('#__md_wordcount').count(), 0);
    const saved = [];
    await page.route('**/_ui/settings', (route) => {
      saved.push(JSON.parse(route.request().postData()));
      route.fulfill({ contentType: 'application/json', body: '{"ok":true}' });
    });
    await page.evaluate(() => window.__mdSetWordcountEnabled(true));
    const template = (key) => new RegExp('^' + en[key].replace('{count}', '[\\d,]+') + '$');
    assert.match(await page.textContent('#__md_wordcount'), template('wordcount.count'));
    await page.evaluate(() => {
      const selection = document.getSelection();
      selection.selectAllChildren(document.querySelector('h1'));
    });
    await page.waitForFunction(() => document.querySelector('#__md_wordcount').textContent.includes('·'));
    assert.ok((await page.textContent('#__md_wordcount')).endsWith(en['wordcount.selected'].replace('{count}', '2')),
      'the heading "quelto-sync" is two runs');
    assert.deepEqual(saved, [{ wordcount_enabled: true }]);
    assert.equal(await page.evaluate(() => localStorage.getItem('quelto-wordcount')), '1');
    // A folded section still counts, also once the body has changed and the count is taken afresh.
    await page.evaluate(() => document.getSelection().removeAllRanges());
    await page.waitForFunction(() => !document.querySelector('#__md_wordcount').textContent.includes('·'));
    const unfolded = await page.textContent('#__md_wordcount');
    await page.click('h2 .__md_fold');
    assert.ok(await page.evaluate(() => document.querySelectorAll('.__md_fold_hidden').length) > 0, 'a section folded');
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('md-content-updated', { detail: 'document' })));
    await page.waitForTimeout(300);
    assert.equal(await page.textContent('#__md_wordcount'), unfolded);
    await page.reload();
    await page.waitForSelector('#__md_wordcount');
    await page.evaluate(() => window.__mdSetWordcountEnabled(false));
    assert.equal(await page.locator('#__md_wordcount').count(), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the table viewer opens a wide table full screen, keeps column minimums and exports CSV', async () => {
    const { page, errors } = await openReadingPage();
    const wide = page.locator('table').nth(1);
    await wide.scrollIntoViewIfNeeded();
    await wide.hover();
    await page.waitForSelector('#__md_table_open:not([hidden])');
    assert.equal(await page.getAttribute('#__md_table_open', 'title'), en['tableView.open']);
    await page.click('#__md_table_open');
    await page.waitForSelector('#__md_viewer table');
    const stage = await page.evaluate(() => {
      const box = document.querySelector('#__md_viewer .__md_viewer_stage');
      return { scroll: box.scrollWidth, client: box.clientWidth, rows: document.querySelectorAll('#__md_viewer tr').length };
    });
    assert.ok(stage.scroll > stage.client, `the wide table scrolls sideways in the viewer: ${JSON.stringify(stage)}`);
    assert.equal(stage.rows, 4);
    assert.equal(await page.textContent('#__md_viewer .__md_viewer_hint'), en['tableView.hint']);

    // Column borders drag; no column gets narrower than its minimum.
    const first = page.locator('#__md_viewer th').first();
    const least = Number(await first.getAttribute('data-min-width'));
    assert.ok(least >= 48);
    const drag = async (dx) => {
      const grip = await page.locator('#__md_viewer .__md_col_grip').first().boundingBox();
      await page.mouse.move(grip.x + 4, grip.y + 4);
      await page.mouse.down();
      await page.mouse.move(grip.x + 4 + dx, grip.y + 4, { steps: 4 });
      await page.mouse.up();
      return (await first.boundingBox()).width;
    };
    const before = (await first.boundingBox()).width;
    const widened = await drag(120);
    assert.ok(Math.abs(widened - (before + 120)) <= 2, `${before} + 120 -> ${widened}`);
    const narrowed = await drag(-2000);
    assert.ok(Math.abs(narrowed - least) <= 1, `narrowed to ${narrowed}, least ${least}`);

    const exported = [];
    await page.route('**/_export_csv', (route) => {
      exported.push(JSON.parse(route.request().postData()));
      route.fulfill({ contentType: 'application/json', body: '{"ok":true,"path":"/tmp/platforms.csv"}' });
    });
    await page.click(`#__md_viewer button:text-is("${en['tableView.exportCsv']}")`);
    await page.locator('.__md_toast_success', { hasText: en['tableView.exportCsvDone'].replace('{path}', '/tmp/platforms.csv') }).first().waitFor();
    assert.deepEqual(exported[0].rows[0], WIDE_COLUMNS);
    assert.equal(exported[0].rows.length, 4);
    assert.equal(exported[0].rows[3][9], 'tested on v2.11');

    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_viewer', { state: 'detached' });
    assert.equal(await page.evaluate(() => window.__ipcMessages.includes('close-window')), false);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the image viewer fits the image, zooms by buttons and wheel, pans and toggles actual size', async () => {
    const { page, errors } = await openReadingPage();
    await page.locator('img').first().scrollIntoViewIfNeeded();
    await page.click('img');
    await page.waitForSelector('#__md_viewer img.__md_viewer_img');
    const zoom = () => page.evaluate(() => Number(document.querySelector('#__md_viewer .__md_viewer_stage').getAttribute('data-zoom')));
    await page.waitForFunction(() => document.querySelector('#__md_viewer .__md_viewer_stage').hasAttribute('data-zoom'));
    assert.equal(await zoom(), 1, 'a small image is fitted at its actual size');
    assert.equal(await page.textContent('.__md_viewer_zoom'), '100%');

    await page.click(`#__md_viewer button[title="${en['mermaid.zoomIn']}"]`);
    assert.equal(await zoom(), 1.25);
    assert.equal(await page.textContent('.__md_viewer_zoom'), '125%');
    await page.click(`#__md_viewer button[title="${en['mermaid.zoomOut']}"]`);
    assert.equal(await zoom(), 1);

    const stage = await page.locator('#__md_viewer .__md_viewer_stage').boundingBox();
    await page.mouse.move(stage.x + stage.width / 2, stage.y + stage.height / 2);
    await page.mouse.wheel(0, -400);
    await page.waitForFunction(() => Number(document.querySelector('#__md_viewer .__md_viewer_stage').getAttribute('data-zoom')) > 1.5);

    const where = () => page.evaluate(() => new DOMMatrix(getComputedStyle(document.querySelector('.__md_viewer_img')).transform));
    const from = await where();
    await page.mouse.down();
    await page.mouse.move(stage.x + stage.width / 2 + 60, stage.y + stage.height / 2 + 30, { steps: 3 });
    await page.mouse.up();
    const to = await where();
    assert.ok(Math.abs(to.e - from.e - 60) < 1 && Math.abs(to.f - from.f - 30) < 1, 'dragging moves the image');

    await page.click(`#__md_viewer button:text-is("${en['mermaid.fit']}")`);
    assert.equal(await zoom(), 1);
    await page.mouse.dblclick(stage.x + 20, stage.y + 20);
    assert.equal(await zoom(), 1, 'fitted and actual size are the same for a small image');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_viewer', { state: 'detached' });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('folded headings hide their section from view and from find; scrollbars show while scrolling, then fade', async () => {
    const { page, errors } = await openReadingPage();
    const mark = page.locator('h2:has-text("Configuration") > .__md_fold');
    assert.equal(await mark.getAttribute('title'), en['toc.collapseSection']);
    await mark.click();
    assert.equal(await page.locator('table').first().isHidden(), true);
    assert.equal(await mark.getAttribute('title'), en['toc.expandSection']);
    assert.equal(await page.locator('h2:has-text("Platforms")').isVisible(), true, 'the next section of the same level stays');
    await page.keyboard.press('Control+f');
    assert.equal(await find(page, 'keep-both'), '0/0');
    await mark.click();
    await page.locator('#__md_find_input').press('Enter');
    await page.waitForFunction(() => document.querySelector('.__md_find_count').textContent === '1/1');
    await page.keyboard.press('Escape');

    await page.mouse.wheel(0, 600);
    await page.waitForFunction(() => document.documentElement.classList.contains('__md_scrolling'));
    await page.waitForFunction(() => !document.documentElement.classList.contains('__md_scrolling'));
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('screenshots of find, the menu and the viewers in the light and the dark theme', async () => {
    fs.mkdirSync(artifactsDir, { recursive: true });
    for (const theme of ['light', 'dark']) {
      const { page } = await openReadingPage(theme);
      await page.keyboard.press('Control+f');
      await find(page, 'widget');
      await shot(page, 'find', theme);
      await page.keyboard.press('Escape');

      await page.evaluate(() => window.scrollTo(0, 0));
      await page.click('p >> nth=0', { button: 'right', position: { x: 40, y: 10 } });
      await menuEntry(page, 'previewMenu.printOrExport').hover();
      await page.waitForSelector('#__md_menu_1');
      await shot(page, 'menu', theme);
      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');

      await page.evaluate(() => window.__mdOpenTableViewer(document.querySelectorAll('table')[1]));
      await shot(page, 'table-viewer', theme);
      await page.keyboard.press('Escape');

      await page.evaluate(() => window.__mdOpenImageViewer(document.querySelector('img')));
      await page.waitForFunction(() => document.querySelector('.__md_viewer_stage').hasAttribute('data-zoom'));
      await shot(page, 'image-viewer', theme);
      await page.keyboard.press('Escape');

      await page.evaluate(() => window.__mdOpenAbout());
      await shot(page, 'about', theme);
      await page.close();
    }
    for (const name of ['find', 'menu', 'table-viewer', 'image-viewer', 'about']) {
      for (const theme of ['light', 'dark']) {
        assert.ok(fs.statSync(path.join(artifactsDir, `reading-tools-${name}-${theme}.png`)).size > 0);
      }
    }
  });

  test('every text of the tools follows the language: another language shows its own table', async () => {
    const { server } = fixture;
    const de = table('de');
    const { page } = await openReadingPage();
    try {
      await server.command('lang de');
      const reloaded = page.waitForEvent('load');
      await server.sendEvent('lang-changed:de');
      await reloaded;
      await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
      await page.keyboard.press('Control+f');
      assert.equal(await page.getAttribute('#__md_find_input', 'placeholder'), de['findbar.searchPh']);
      assert.equal(await page.getAttribute('.__md_find_step >> nth=0', 'title'), de['findbar.prev']);
      await page.keyboard.press('Escape');
      await contextMenuAt(page, 'p >> nth=0');
      const labels = await page.locator('#__md_menu > .__md_menu_item').allTextContents();
      assert.equal(labels[0], de['previewMenu.navBack']);
      assert.ok(labels.includes(de['previewMenu.about']));
      await page.keyboard.press('Escape');
      await page.locator('table').nth(1).hover();
      assert.equal(await page.getAttribute('#__md_table_open', 'title'), de['tableView.open']);
      await page.evaluate(() => window.__mdOpenAbout());
      assert.ok((await page.textContent('#__md_dialog_about')).includes(de['edition.pro']));
      assert.notEqual(de['findbar.searchPh'], en['findbar.searchPh']);
    } finally {
      await server.command('lang en');
      await page.close();
    }
  });
});

// Past 512 KiB the body comes in chunks whose layout the browser skips off screen; the tools
// decorate a chunk only as it nears the viewport, so opening a large document never walks it whole.
// The page carries the start of the body and takes the rest in after, unit by unit; what the tools
// make of each unit must add up to what they make of the whole. Every section repeats the heading
// "Notes"; near the end a heading brings an id of its own that an early "Notes" would be given, and
// the only first-level heading comes last.
const LARGE_SECTION = (n) => `## Part ${n}\n\n| Key | Value |\n| --- | --- |\n| part | ${n} |\n\n${'Filler text for the chunked page. '.repeat(12)}\n\n`
  + `### Notes\n\n同步 note ${n}.\n\n`;
const LARGE_END = '<h2 id="notes-3">An id of its own</h2>\n\n# Appendix\n\nThe end.\n';
const large = documentFixture('large.md', Array.from({ length: 1500 }, (_, n) => LARGE_SECTION(n)).join('') + LARGE_END);
// Enough later pieces for more than one of their groups (and a windowed reading view).
const grouped = documentFixture('grouped.md', Array.from({ length: 8000 }, (_, n) => LARGE_SECTION(n)).join('') + LARGE_END);

describe('a large document', () => {
  test('is decorated chunk by chunk as each comes into view', async () => {
    const { page, errors } = await openTabPage(large.browser.context, large.server);
    try {
      await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
      // The page shows its first screen at once and takes the rest of the body in after.
      assert.equal(await page.evaluate(() => window.__mdBodyComplete), true);
      const chunks = await page.locator('.md-chunk').count();
      assert.ok(chunks > 3, `the body is chunked: ${chunks}`);
      const decoration = (which) => page.evaluate((index) => {
        const chunk = document.querySelectorAll('.md-chunk')[index < 0 ? document.querySelectorAll('.md-chunk').length - 1 : index];
        return { folds: chunk.querySelectorAll('h2 > .__md_fold').length, widths: chunk.querySelectorAll('th[data-min-width]').length };
      }, which);
      await page.waitForFunction(() => document.querySelector('.md-chunk h2 > .__md_fold'));
      const first = await decoration(0);
      assert.ok(first.folds > 0 && first.widths > 0, `the first screen is decorated: ${JSON.stringify(first)}`);
      assert.deepEqual(await decoration(-1), { folds: 0, widths: 0 }, 'the last chunk waits until it is near');

      await page.locator('.md-chunk').last().locator('h2').last().scrollIntoViewIfNeeded();
      await page.waitForFunction(() => [...document.querySelectorAll('.md-chunk')].at(-1).querySelector('h2 > .__md_fold'));
      const last = await decoration(-1);
      assert.ok(last.folds > 0 && last.widths > 0, `the last chunk is decorated once in view: ${JSON.stringify(last)}`);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  test('changes inside the later body never hold a tab switch back, changes above it do', async () => {
    const { page, errors } = await openTabPage(large.browser.context, large.server);
    try {
      assert.equal(await page.evaluate(() => window.__mdBodyComplete), true);
      await page.evaluate((await large.server.command('dom-clock')).script);
      // The tools' last updates of the whole body (the word count's badge) first.
      await page.waitForFunction(() => Date.now() - window.__mdDomChangedAt > 600);
      const moved = (change) => page.evaluate((body) => {
        const before = window.__mdDomChangedAt = 1;
        new Function(body)();
        return new Promise((resolve) => setTimeout(() => resolve(window.__mdDomChangedAt !== before), 50));
      }, change);
      const later = '[...document.querySelectorAll("[data-md-later]")].at(-1)';
      assert.equal(await moved(`${later}.insertAdjacentHTML("beforeend", "<p>more</p>")`), false, 'a unit put in');
      assert.equal(await moved(`${later}.querySelector("h2").id = "renamed"`), false, 'a block named');
      assert.equal(await moved(`${later}.querySelector("td").textContent = "x"`), false, 'a cell changed');
      assert.equal(await moved(`document.querySelector(".md-later-group").insertAdjacentHTML("afterend",
        "<div class=md-later-group data-md-later><div class=md-chunk data-md-later><p>more</p></div></div>")`), false, 'a group put in');
      assert.equal(await moved('document.querySelector(".md-chunk:not([data-md-later]) h2").id = "renamed"'), true, 'the first screen');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  // A body this large is taken in whole only by the split editor's preview, which follows its editor's
  // lines through all of it; the reading view holds it near the screen (windowed_body.test.mjs).
  test('a body of many pieces stands in groups; its blocks are walked and found across them', async () => {
    const { page, errors } = await openTabPage(grouped.browser.context, grouped.server);
    try {
      await page.goto(`${grouped.server.origin}/?tab=${grouped.server.tab}&edit-preview`);
      assert.equal(await page.evaluate(() => window.__mdBodyComplete), true);
      const found = await page.evaluate(() => {
        const blocks = window.__mdBlocks;
        const top = [...document.querySelectorAll('[data-md-line]')]
          .filter((el) => el.parentElement === document.body || el.parentElement.classList.contains('md-chunk'));
        const walked = [];
        for (let block = blocks.at(1); block; block = blocks.next(block)) walked.push(block);
        const groups = [...document.querySelectorAll('body > .md-later-group')];
        const borders = groups.slice(1).map((group) => {
          const first = group.querySelector('.md-chunk > [data-md-line]');
          const before = top[top.indexOf(first) - 1];
          return {
            at: blocks.at(blocks.lineOf(first)) === first && blocks.at(blocks.lineOf(first) - 1) === before,
            next: blocks.next(before) === first,
            after: blocks.after(before) === first,
          };
        });
        return {
          groups: groups.map((group) => group.childElementCount),
          walked: walked.length === top.length && walked.every((block, i) => block === top[i]),
          borders,
        };
      });
      assert.ok(found.groups.length >= 2 && found.groups.every((pieces) => pieces <= 64), JSON.stringify(found.groups));
      assert.equal(found.walked, true, 'the walk from the first line meets every block in order');
      for (const border of found.borders) assert.deepEqual(border, { at: true, next: true, after: true });
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  test('names headings, outlines and counts unit by unit as one pass over the whole body would', async () => {
    const storage = { 'quelto-toc-visible': '1', 'quelto-toc-tab': 'toc', 'quelto-wordcount': '1' };
    const { page, errors } = await openTabPage(large.browser.context, large.server, { storage });
    try {
      await page.addInitScript(() => {
        window.__appendedTurns = 0;
        window.addEventListener('md-content-updated', (event) => { if (event.appended) window.__appendedTurns++; });
      });
      await page.reload();
      assert.equal(await page.evaluate(() => window.__mdBodyComplete), true);
      const turns = await page.evaluate(() => window.__appendedTurns);
      assert.ok(turns >= 3, `the body came in several turns: ${turns}`);
      const seen = () => page.evaluate(() => {
        // The badge's count is settled once its pending update has run.
        return new Promise((resolve) => setTimeout(resolve, 300)).then(() => ({
          ids: [...document.querySelectorAll('h1, h2, h3')].filter((h) => !h.closest('[id^="__md_"]')).map((h) => h.id),
          outline: [...document.querySelectorAll('.__md_toc_item')].map((item) =>
            [item.textContent, item.getAttribute('data-level'), item.style.paddingLeft, item.getAttribute('href')].join(' ')),
          count: document.getElementById('__md_wordcount').textContent
        }));
      });
      const incremental = await seen();
      assert.equal(incremental.outline.length, 1500 * 2 + 2);
      assert.deepEqual(incremental.ids.slice(0, 4), ['part-0', 'notes', 'part-1', 'notes-1']);
      // A whole new body: every tool takes the document in again, whole.
      await page.evaluate(() => window.dispatchEvent(new CustomEvent('md-content-updated', { detail: 'document' })));
      const whole = await seen();
      assert.deepEqual(incremental.ids, whole.ids);
      assert.deepEqual(incremental.outline, whole.outline);
      assert.equal(incremental.count, whole.count);
      assert.equal(new Set(whole.ids).size, whole.ids.length, 'no two headings share a name');
      assert.ok(whole.ids.includes('notes-3') && whole.outline.at(-1).startsWith('Appendix 1 12px'), whole.outline.at(-1));
      assert.deepEqual(errors, []);
    } finally {
      await page.evaluate(() => ['quelto-toc-visible', 'quelto-toc-tab', 'quelto-wordcount'].forEach((key) => localStorage.removeItem(key)));
      await page.close();
    }
  });
});
