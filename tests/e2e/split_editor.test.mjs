// Split source editing (F3) in headless Chromium against the real server: the editor beside its
// preview, the editor's keys and commands (a table of cases written as text with the cursor "|" or
// a selection "[…]"), the "/" snippet menu, pasted images, saving with a version recorded, the find
// bar's replace and the flush the host asks for before a tab closes.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, documentFixture, openTabPage, PAGE_DEADLINE } from './harness.mjs';
import { waitFor } from './app_harness.mjs';

const DOCUMENT = '# Notes\n\nThe widget keeps notes.\n\n1. first\n';
const fixture = documentFixture('notes.md', DOCUMENT);
const onDisk = () => fs.readFileSync(fixture.documentPath, 'utf8');

// The editor view of the split view: its text with "|" for each cursor and "«…»" for a selection.
async function editorState(page) {
  return page.evaluate(() => {
    const view = window.__cm6.EditorView.findFromDOM(document.querySelector('#__md_split .cm-editor'));
    let text = view.state.doc.toString();
    const marks = [];
    for (const range of view.state.selection.ranges) {
      if (range.empty) marks.push([range.from, '|']);
      else marks.push([range.to, '»'], [range.from, '«']);
    }
    marks.sort((a, b) => b[0] - a[0]).forEach(([at, mark]) => { text = text.slice(0, at) + mark + text.slice(at); });
    return { text, cursors: view.state.selection.ranges.length };
  });
}

// Replaces the editor's text; "|" marks cursors, "«…»" a selection.
async function setEditor(page, marked) {
  await page.evaluate((source) => {
    const cm = window.__cm6;
    const view = cm.EditorView.findFromDOM(document.querySelector('#__md_split .cm-editor'));
    let text = '';
    const ranges = [];
    let open = -1;
    for (const ch of source) {
      if (ch === '|') ranges.push(cm.EditorSelection.cursor(text.length));
      else if (ch === '«') open = text.length;
      else if (ch === '»') ranges.push(cm.EditorSelection.range(open, text.length));
      else text += ch;
    }
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, selection: cm.EditorSelection.create(ranges) });
    view.focus();
  }, marked);
}

async function openSplit(page) {
  await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: PAGE_DEADLINE });
  await page.keyboard.press('F3');
  await page.waitForSelector('#__md_split .cm-content', { timeout: PAGE_DEADLINE });
  await page.frameLocator('#__md_split_frame').locator('h1').waitFor({ timeout: PAGE_DEADLINE });
}

const previewText = (page) => page.frameLocator('#__md_split_frame').locator('body').innerText();

describe('split source editing', { concurrency: 1 }, () => {
  let page;
  let errors;
  before(async () => {
    ({ page, errors } = await openTabPage(fixture.browser.context, fixture.server));
    page.on('dialog', (dialog) => dialog.dismiss());
    await openSplit(page);
  });
  after(async () => {
    if (page) await page.close();
  });

  test('F3 opens the source beside the preview, typing updates the preview, the host learns of the editing', async () => {
    assert.equal((await editorState(page)).text, '|' + DOCUMENT);
    assert.ok(await page.evaluate(() => window.__ipcMessages.includes('tab-editing:1')));
    const editorBox = await page.locator('#__md_split_editor').boundingBox();
    const previewBox = await page.locator('#__md_split_frame').boundingBox();
    assert.ok(editorBox.x + editorBox.width <= previewBox.x, 'the editor stands left of the preview');
    await page.click('#__md_split .cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('\nA line typed in the editor.');
    await waitFor(async () => (await previewText(page)).includes('A line typed in the editor.'),
      { what: 'the typed line in the preview', timeout: PAGE_DEADLINE });
    // The reading page behind the split view stays as it was until the view is left.
    assert.ok(!(await page.locator('body > h1').innerText()).includes('typed'));
    fs.mkdirSync(artifactsDir, { recursive: true });
    await page.screenshot({ path: path.join(artifactsDir, 'split-editor-headless.png') });
    assert.deepEqual(errors, []);
  });

  test('the preview hands only the patched blocks to its decorators: a typed heading gets its fold mark and name', async () => {
    const frame = page.frame({ url: /edit-preview/ });
    await frame.evaluate(() => {
      // Typing "#" first makes a level-one heading for a moment: the title is known by identity. The
      // file saved by the test before may still come back as a whole new body (its reload notice
      // late on a busy machine): that is no patch of the typing's, and the title is then the new one.
      let title = document.querySelector('h1');
      window.__updates = [];
      window.addEventListener('md-content-updated', (event) => {
        if (event.detail === 'document') {
          title = document.querySelector('h1');
          return;
        }
        window.__updates.push({
          kind: event.detail, count: (event.blocks || []).length,
          title: !!title && ([...(event.blocks || []), ...(event.removed || [])].includes(title) || !title.isConnected),
        });
      });
    });
    await page.click('#__md_split .cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('\n## A new part\n');
    const heading = page.frameLocator('#__md_split_frame').locator('h2', { hasText: 'A new part' });
    await heading.waitFor({ timeout: PAGE_DEADLINE });
    await waitFor(async () => (await heading.locator(':scope > .__md_fold').count()) === 1 &&
      (await heading.getAttribute('id')) === 'a-new-part', { what: 'the new heading decorated', timeout: PAGE_DEADLINE });
    // The changed lines, with one block of context before them; never the title far above.
    const updates = await frame.evaluate(() => window.__updates);
    assert.ok(updates.length > 0 && updates.every((update) => update.kind === 'blocks' && update.count <= 3 &&
      !update.title), JSON.stringify(updates));
  });

  test('a long preview keeps its blocks in groups; an edit across a group edge patches in place', async () => {
    const frame = page.frame({ url: /edit-preview/ });
    const paragraphs = Array.from({ length: 150 }, (_, i) => `Paragraph ${i + 1}.`);
    await setEditor(page, '## Part\n\n' + paragraphs.join('\n\n') + '\n|');
    await frame.waitForFunction(() => /Paragraph 150\./.test(document.body.innerText), null, { timeout: PAGE_DEADLINE });
    // Every top-level block in a group of at most twice the nominal size; walking them from the first
    // visits all of them in source order.
    const shape = () => frame.evaluate(() => {
      const groups = [...document.querySelectorAll('body > .md-chunk')].map((group) => group.querySelectorAll(':scope > [data-md-line]').length);
      const lines = [];
      for (let block = window.__mdBlocks.at(1); block; block = window.__mdBlocks.next(block)) lines.push(window.__mdBlocks.lineOf(block));
      return { groups, loose: document.querySelectorAll('body > [data-md-line]').length, lines };
    });
    const before = await shape();
    assert.ok(before.groups.length > 1 && before.groups.every((n) => n > 0 && n <= 128), JSON.stringify(before.groups));
    assert.equal(before.loose, 0);
    assert.deepEqual(before.lines, [1, ...paragraphs.map((_, i) => 3 + 2 * i)]);

    // Paragraphs from the last of the first group to the second of the next become one.
    const last = before.groups[0];  // the heading is the first group's first block
    await frame.evaluate(() => {
      window.__edgeUpdates = [];
      window.addEventListener('md-content-updated', (event) => window.__edgeUpdates.push(event.detail));
    });
    const joined = [...paragraphs.slice(0, last - 2), 'Joined across the edge.', ...paragraphs.slice(last)];
    await setEditor(page, '## Part\n\n' + joined.join('\n\n') + '\n|');
    await frame.waitForFunction(() => /Joined across the edge/.test(document.body.innerText), null, { timeout: PAGE_DEADLINE });
    const after = await shape();
    assert.deepEqual(await frame.evaluate(() => window.__edgeUpdates), ['blocks']);
    assert.deepEqual(after.lines, [1, ...joined.map((_, i) => 3 + 2 * i)]);
    assert.equal(after.groups.reduce((a, b) => a + b, 0), joined.length + 1);
    assert.deepEqual(await frame.evaluate(() => [...document.querySelectorAll('body > .md-chunk > p')].map((p) => p.textContent)), joined);

    // Folding the heading hides its section in every group.
    await frame.click('h2 > .__md_fold');
    assert.equal(await frame.evaluate(() => document.querySelectorAll('p:not(.__md_fold_hidden)').length), 0);
    await frame.click('h2 > .__md_fold');
  });

  test('each pane follows the other one scrolled', async () => {
    const frame = page.frame({ url: /edit-preview/ });
    const paragraphs = Array.from({ length: 300 }, (_, i) => `Paragraph ${i + 1}.`);
    await setEditor(page, paragraphs.join('\n\n') + '\n|');
    await frame.waitForFunction(() => /Paragraph 300\./.test(document.body.innerText), null, { timeout: PAGE_DEADLINE });
    // The source line of the first paragraph below the top edge of each pane; two paragraphs either
    // way are near enough.
    const previewTop = () => frame.evaluate(() => Number([...document.querySelectorAll('p[data-md-line]')]
      .find((p) => p.getBoundingClientRect().bottom > 8).getAttribute('data-md-line')));
    const editorTop = () => page.evaluate(() => {
      const view = window.__cm6.EditorView.findFromDOM(document.querySelector('#__md_split .cm-editor'));
      return view.state.doc.lineAt(view.lineBlockAtHeight(view.scrollDOM.scrollTop + 1).from).number;
    });
    const near = async (read, line) => waitFor(async () => Math.abs((await read()) - line) <= 4,
      { what: `line ${line} at the top`, timeout: PAGE_DEADLINE });

    await page.evaluate(() => {
      const view = window.__cm6.EditorView.findFromDOM(document.querySelector('#__md_split .cm-editor'));
      view.scrollDOM.scrollTop = view.lineBlockAt(view.state.doc.line(301).from).top;
    });
    await near(previewTop, 301);
    await page.waitForTimeout(300);  // the preview's scroll is no longer the echo of the editor's
    await frame.evaluate(() => {
      const block = document.querySelector('p[data-md-line="121"]');
      window.scrollTo(0, block.getBoundingClientRect().top + window.scrollY - 4);
    });
    await near(editorTop, 121);
  });

  test('a patched block reads the definitions the text holds elsewhere', async () => {
    const frame = page.frame({ url: /edit-preview/ });
    const text = (first) => `# Notes\n\n${first} [the site][s] and a note.[^n]\n\nMore text.\n\n[s]: https://example.org/s\n\n[^n]: The note.\n|`;
    await setEditor(page, text('See'));
    await frame.waitForFunction(() => /See the site/.test(document.body.innerText), null, { timeout: PAGE_DEADLINE });
    await frame.evaluate(() => {
      window.__defUpdates = [];
      window.addEventListener('md-content-updated', (event) => window.__defUpdates.push(event.detail));
    });
    await setEditor(page, text('Now see'));
    await frame.waitForFunction(() => /Now see the site/.test(document.body.innerText), null, { timeout: PAGE_DEADLINE });
    assert.deepEqual(await frame.evaluate(() => window.__defUpdates), ['blocks']);
    const paragraph = await frame.evaluate(() => {
      const p = [...document.querySelectorAll('p')].find((el) => /Now see/.test(el.textContent));
      return { link: p.querySelector('a[href="https://example.org/s"]')?.textContent, note: !!p.querySelector('sup a[href^="#"]') };
    });
    assert.deepEqual(paragraph, { link: 'the site', note: true });
  });

  test('keys and commands of the editor', async () => {
    const cases = [
      // before, keys, after
      ['1. text|', ['Enter'], '1. text\n2. |'],
      ['  - item|', ['Enter'], '  - item\n  - |'],
      ['- |', ['Enter'], '- \n|'],
      ['1) text|', ['Enter'], '1) text\n|'],
      ['«word»', ['Control+b'], '«**word**»'],
      ['**«word»**', ['Control+b'], '«word»'],
      ['**«word»**', ['Control+i'], '**«*word*»**'],
      ['**wo|rd**', ['Control+i'], '**wo*|*rd**'],
      ['a|', ['Tab'], 'a    |'],
      ['    a|', ['Shift+Tab'], 'a|'],
      ['\ta|', ['Shift+Tab'], 'a|'],
      ['line|', ['Control+l'], '- line|'],
      ['- line|', ['Control+l'], '1. line|'],
      ['1. line|', ['Control+l'], '- [ ] line|'],
      ['- [ ] line|', ['Control+l'], 'line|'],
      ['one\ntwo|', ['Alt+ArrowUp'], 'one\ntwo|'],
      ['one\ntwo|', ['Control+Shift+ArrowUp'], 'two|\none'],
      ['- https://example.com/a|', ['Control+k'], '- [https://example.com/a](https://example.com/a)|'],
      ['x cat cat c|at', ['Control+Shift+l'], 'x «cat» «cat» «cat»'],
      ['one|\ntwo', ['Control+Shift+Enter'], '|\none\ntwo'],
      ['a|b', ['Control+u'], 'a_|_b']
    ];
    for (const [start, keys, expected] of cases) {
      await setEditor(page, start);
      for (const key of keys) await page.keyboard.press(key);
      assert.equal((await editorState(page)).text, expected, `${JSON.stringify(start)} ${keys.join(' ')}`);
    }
  });

  test('keys rebound in the settings drive the editor\'s actions, and the keys they replaced no longer do', async () => {
    // What the settings panel keeps when a key is recorded (seeded there from the UI settings).
    await page.evaluate(() => localStorage.setItem('quelto-shortcuts', JSON.stringify({
      strike: 'Ctrl+Alt+X', highlight: 'Ctrl+Alt+H', inlineCode: 'Ctrl+Alt+C', quote: 'Ctrl+Alt+Q',
      clearFormat: 'Ctrl+Alt+M', listCycle: 'Ctrl+Alt+L', link: 'Ctrl+Alt+K', table: ''
    })));
    const cases = [
      // before, key, after
      ['«word»', 'Control+Alt+x', '«~~word~~»'],
      ['«word»', 'Control+Shift+X', '«word»'],
      ['«word»', 'Control+Alt+h', '«==word==»'],
      ['«word»', 'Control+Alt+c', '«`word`»'],
      ['line|', 'Control+Alt+q', '> line|'],
      ['**«word»**', 'Control+Alt+m', '«word»'],
      ['line|', 'Control+Alt+l', '- line|'],
      ['- https://example.com/a|', 'Control+Alt+k', '- [https://example.com/a](https://example.com/a)|'],
      ['- https://example.com/a|', 'Control+k', '- https://example.com/a|'],
      ['a|', 'Control+t', 'a|']  // unbound: the built-in key no longer inserts a table
    ];
    try {
      for (const [start, key, expected] of cases) {
        await setEditor(page, start);
        await page.keyboard.press(key);
        assert.equal((await editorState(page)).text, expected, `${JSON.stringify(start)} ${key}`);
      }
    } finally {
      await page.evaluate(() => localStorage.removeItem('quelto-shortcuts'));
    }
  });

  test('Escape with three cursors leaves one and keeps the split view; with one it leaves the view', async () => {
    await setEditor(page, 'a|\nb|\nc|');
    assert.equal((await editorState(page)).cursors, 3);
    await page.keyboard.press('Escape');
    const state = await editorState(page);
    assert.equal(state.cursors, 1);
    assert.equal(await page.locator('#__md_split').count(), 1);
    await setEditor(page, DOCUMENT + '|');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_split', { state: 'detached', timeout: PAGE_DEADLINE });
    assert.ok(await page.evaluate(() => window.__ipcMessages.includes('tab-editing:0')));
    await openSplit(page);
    // Ctrl+Z still undoes the edits of the session before.
    await page.click('#__md_split .cm-content');
    await page.keyboard.press('Control+z');
    assert.notEqual((await editorState(page)).text.replace('|', ''), DOCUMENT);
    await setEditor(page, DOCUMENT + '|');
  });

  test('"/" opens the snippet menu and inserts the table snippet', async () => {
    await setEditor(page, 'Intro\n|');
    await page.keyboard.type('/tab');
    await page.waitForSelector('#__md_slash_menu .__md_slash_item', { timeout: PAGE_DEADLINE });
    assert.equal(await page.locator('#__md_slash_menu .__md_slash_active .__md_slash_trigger').innerText(), '/table');
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#__md_slash_menu').count(), 0);
    assert.equal((await editorState(page)).text, 'Intro\n| |标题1 | 标题2 |\n| --- | --- |\n| 内容 | 内容 |');
    // A path is no command: "a/b" opens nothing.
    await setEditor(page, 'a|');
    await page.keyboard.type('/b');
    await page.waitForTimeout(100);
    assert.equal(await page.locator('#__md_slash_menu').count(), 0);
  });

  test('pasting two images uploads them one after another and inserts both links in order', async () => {
    await setEditor(page, 'Pictures: |');
    await page.evaluate(() => {
      const png = (bytes) => new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...bytes]);
      const data = new DataTransfer();
      data.items.add(new File([png([1, 2, 3])], 'first.png', { type: 'image/png' }));
      data.items.add(new File([png([4, 5])], 'second.png', { type: 'image/png' }));
      document.querySelector('#__md_split .cm-content').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    const links = await waitFor(async () => {
      const text = (await editorState(page)).text;
      const found = [...text.matchAll(/!\[([^\]]*)\]\(([^)]+)\)/g)];
      return found.length === 2 && found;
    }, { what: 'two image links', timeout: PAGE_DEADLINE });
    // The links stand in clipboard order: the first names the 11-byte file, the second the 10-byte one.
    const sizes = links.map((link) => {
      assert.match(link[2], /^\.__assets\//);
      return fs.statSync(path.join(fixture.workDir, decodeURIComponent(link[2]))).size;
    });
    assert.deepEqual(sizes, [11, 10]);
  });

  test('pasted rich text arrives as Markdown', async () => {
    await setEditor(page, '|');
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/html', '<h2>Plan</h2><p>Some <b>bold</b> and <a href="https://example.com">a link</a>.</p><ul><li>one</li><li>two</li></ul>');
      data.setData('text/plain', 'Plan Some bold and a link. one two');
      document.querySelector('#__md_split .cm-content').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    assert.equal((await editorState(page)).text, '## Plan\n\nSome **bold** and [a link](https://example.com).\n\n- one\n- two|');
  });

  test('Ctrl+S writes the file and a version appears in the history list', async () => {
    const text = '# Notes\n\nSaved from the split editor.\n';
    await setEditor(page, text + '|');
    await page.keyboard.press('Control+s');
    await waitFor(() => onDisk() === text, { what: 'the saved file', timeout: PAGE_DEADLINE });
    const versions = await waitFor(async () => {
      const list = await page.evaluate(() => fetch('/_versions/list').then((r) => r.json()).then((a) => a.versions));
      return list.some((v) => v.src === 'quelto-edit') && list;
    }, { what: 'the edit version', timeout: PAGE_DEADLINE });
    assert.ok(versions.some((v) => v.src === 'quelto-edit-open'), 'entering recorded the disk text');
    await page.locator('.__md_toast', { hasText: 'Saved' }).first().waitFor({ timeout: PAGE_DEADLINE });
  });

  test('find and replace all in the split view works on the source', async () => {
    await setEditor(page, 'cat and cat and dog|');
    await page.keyboard.press('Control+f');
    await page.fill('#__md_find_input', 'cat');
    await page.waitForFunction(() => document.querySelector('.__md_find_count').textContent === '1/2', null, { timeout: PAGE_DEADLINE });
    assert.equal(await page.locator('#__md_split .md-editor-findhit').count(), 1);
    await page.click('.__md_find_replace_toggle');
    await page.fill('.__md_find_replace .__md_input', 'bird');
    await page.click('.__md_find_replace button:nth-of-type(2)');
    await page.locator('.__md_toast', { hasText: 'Replaced 2 matches' }).waitFor({ timeout: PAGE_DEADLINE });
    assert.equal((await editorState(page)).text.replace('|', ''), 'bird and bird and dog');
    await page.keyboard.press('Escape');  // closes the find bar, not the split view
    assert.equal(await page.locator('#__md_split').count(), 1);
  });

  test('the flush the host runs before closing a tab writes the unsaved text', async () => {
    await setEditor(page, 'Unsaved words before the tab closes.|');
    assert.notEqual(onDisk(), 'Unsaved words before the tab closes.');
    await page.evaluate(() => window.__mdFlushBeforeClose && window.__mdFlushBeforeClose());
    await waitFor(() => onDisk() === 'Unsaved words before the tab closes.', { what: 'the flushed file', timeout: PAGE_DEADLINE });
  });

  test('leaving shows the text in the reading view; replace all there changes the file', async () => {
    await setEditor(page, '# Notes\n\nA fox, a fox and a hen.\n|');
    await page.locator('#__md_split_bar .__md_split_exit').click();
    await page.waitForSelector('#__md_split', { state: 'detached', timeout: PAGE_DEADLINE });
    await page.locator('p', { hasText: 'A fox, a fox and a hen.' }).waitFor({ timeout: PAGE_DEADLINE });
    assert.equal(onDisk(), '# Notes\n\nA fox, a fox and a hen.\n');
    await page.keyboard.press('Control+f');
    await page.fill('#__md_find_input', 'fox');
    if (!(await page.locator('.__md_find_replace').isVisible())) await page.click('.__md_find_replace_toggle');
    await page.fill('.__md_find_replace .__md_input', 'wolf');
    await page.click('.__md_find_replace button:nth-of-type(2)');
    // The toast of the split view's replace may still be up: the file itself tells when this one is done.
    await waitFor(() => onDisk() === '# Notes\n\nA wolf, a wolf and a hen.\n', { what: 'the replaced file', timeout: PAGE_DEADLINE });
    await page.locator('.__md_toast', { hasText: 'Replaced 2 matches' }).last().waitFor({ timeout: PAGE_DEADLINE });
    await page.locator('p', { hasText: 'A wolf, a wolf and a hen.' }).waitFor({ timeout: PAGE_DEADLINE });
    assert.deepEqual(errors, []);
  });
});

// Long enough that a page of it takes its body in after the first screen.
const LONG_PARAGRAPHS = Array.from({ length: 8000 }, (_, i) => `Paragraph ${i + 1} of the long document, words to fill its line.`);
const long = documentFixture('long.md', '# Long\n\n' + LONG_PARAGRAPHS.join('\n\n') + '\n');

describe('split source editing of a long document', () => {
  test('the preview takes its body in after its first screen; an edit waits for the whole body', async () => {
    const { page, errors } = await openTabPage(long.browser.context, long.server);
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route((url) => url.searchParams.has('edit-preview') && url.searchParams.has('later'), async (route) => {
      await held;
      await route.continue();
    });
    await openSplit(page);
    const frame = page.frame({ url: /edit-preview/ });
    assert.equal(await frame.evaluate(() => typeof window.__mdLaterBody), 'number');
    // The last paragraph changes while the preview holds only the start of the body; the preview's
    // update of a text this long comes 400 ms after the last change.
    await page.evaluate(() => {
      const view = window.__cm6.EditorView.findFromDOM(document.querySelector('#__md_split .cm-editor'));
      const line = view.state.doc.line(view.state.doc.lines - 1);
      view.dispatch({ changes: { from: line.to, insert: ' Typed at the end.' } });
    });
    await page.waitForTimeout(1500);
    release();
    assert.equal(await frame.evaluate(() => window.__mdBodyComplete), true);
    await frame.waitForFunction(() => /Typed at the end\./.test(document.body.lastElementChild.textContent + document.body.textContent.slice(-2000)),
      null, { timeout: PAGE_DEADLINE });
    const shown = await frame.evaluate(() => [...document.querySelectorAll('p[data-md-line]')].map((p) => p.textContent));
    assert.deepEqual(shown, [...LONG_PARAGRAPHS.slice(0, -1), LONG_PARAGRAPHS.at(-1) + ' Typed at the end.']);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
