// A document too large for its page to hold whole: the page holds the blocks near the screen, with
// placeholders for the rest, and reaches every place of it through the server. The document is
// written as READMEs are: the same headings again and again, long lists of links, code and tables.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { documentFixture, openTabPage, scrollAtRest } from './harness.mjs';
import { waitFor } from './app_harness.mjs';
import { readmeLikeDocument } from './markdown_samples.mjs';

const END = '\n## The very end\n\nThe last word: zanzibarquux.\n';
const text = '[Jump to the end](#the-very-end)\n\n' + readmeLikeDocument(3500 * 1024, { end: END });
const sourceLines = text.split('\n');
const lineOf = (heading) => sourceLines.indexOf(heading) + 1;
const headingCount = sourceLines.filter((line) => /^#{1,6} /.test(line)).length;
const fixture = documentFixture('readmes.md', text);

// The page brought to the block of `line`, once it holds the list of units.
async function readAt(page, line) {
  assert.equal(await page.evaluate(() => window.__mdBodyComplete), true);
  await page.evaluate((at) => window.__mdLocateLine(at), line);
  await page.waitForFunction((at) => document.querySelector(`[data-md-line="${at}"]`), line);
}

// The document on disk and in the tab with `added` lines before line `before` (none: as it was).
async function renderWithLines(before, added) {
  const edited = sourceLines.slice();
  edited.splice(before - 1, 0, ...added);
  fs.writeFileSync(fixture.documentPath, edited.join('\n'));
  await fixture.server.command(`render ${fixture.server.tab}`);
}

// The document on disk changed as `renderWithLines` changes it, and the page told so.
async function changeOnDisk(before, added) {
  await renderWithLines(before, added);
  await fixture.server.sendEvent('reload');
}

// Runs `body(page)` on a tab's page brought to the block of `line` and marked (`window.__samePage`) to
// tell it from one loaded again; then the page has logged no error. The document is put back as it
// was, whatever happened.
async function readingAt(line, body) {
  const { page, errors } = await openTabPage(fixture.browser.context, fixture.server);
  try {
    await readAt(page, line);
    await page.evaluate(() => { window.__samePage = true; });
    await body(page);
    assert.deepEqual(errors, []);
  } finally {
    await renderWithLines(1, []);
    await page.close();
  }
}

describe('a document too large for the page to hold whole', () => {
  test('holds the blocks near the screen and reaches any place: End, the outline, a line, a link, find', async () => {
    const storage = { 'quelto-toc-visible': '1', 'quelto-toc-tab': 'toc' };
    const { page, errors } = await openTabPage(fixture.browser.context, fixture.server, { storage });
    const held = () => page.evaluate(() => document.querySelectorAll('[data-md-line]').length);
    const heldMost = 2500;  // the document has some 40,000 blocks
    const settled = (selector) => page.waitForFunction((which) => {
      const el = document.querySelector(which);
      if (!el) return false;
      const box = el.getBoundingClientRect();
      return box.top >= 0 && box.bottom <= window.innerHeight;
    }, selector);
    try {
      assert.equal(await page.evaluate(() => window.__mdBodyComplete), true);
      assert.ok(await page.evaluate(() => document.querySelectorAll('.md-unit').length) > 20, 'the body stands in units');
      assert.ok(await held() < heldMost, `the page holds a few screens: ${await held()}`);
      // The outline lists every heading of the document, though the page holds few of them.
      await page.waitForFunction((count) => document.querySelectorAll('.__md_toc_item').length === count, headingCount);

      await page.keyboard.press('End');
      await settled('#the-very-end');
      assert.equal(await page.evaluate(() => document.querySelector('.md-unit:first-child').classList.contains('md-unit-empty')), true,
        'the start gave its blocks back');

      await page.locator('.__md_toc_item', { hasText: /^project-40$/ }).click();
      await settled(`[data-md-line="${lineOf('## project-40')}"]`);
      assert.equal(await page.evaluate(() => document.querySelector('.__md_toc_current').textContent), 'project-40');
      assert.ok(await page.evaluate((at) => !!document.querySelector(`.md-unit [data-md-line="${at}"] > .__md_fold`), lineOf('## project-40')),
        'the blocks of a unit are decorated as any others');

      const line = lineOf('## project-77') + 2;
      await page.evaluate((at) => window.__mdLocateLine(at), line);
      await settled(`[data-md-line="${line}"]`);

      await page.evaluate(() => window.scrollTo(0, 0));
      await page.waitForFunction(() => window.scrollY === 0);
      await page.click('a[href="#the-very-end"]');
      await settled('#the-very-end');

      await page.evaluate(() => window.scrollTo(0, 0));
      await page.keyboard.press('Control+f');
      await page.fill('#__md_find_input', 'zanzibarquux');
      await page.waitForFunction(() => document.querySelector('.__md_find_count').textContent === '1/1');
      await page.waitForFunction(() => {
        const range = [...CSS.highlights.get('md-find-current') || []][0];
        const box = range && range.getBoundingClientRect();
        return !!box && box.top >= 0 && box.bottom <= window.innerHeight;
      });
      // Repeated headings are found as often as the document has them, across all it does not hold.
      await page.fill('#__md_find_input', 'Installation');
      const projects = sourceLines.filter((l) => l === '### Installation').length;
      await page.waitForFunction((count) => document.querySelector('.__md_find_count').textContent.endsWith('/' + count), projects);

      assert.ok(await held() < heldMost, `still a few screens: ${await held()}`);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  // Find reads a page's text as it runs on from block to block, so a regular expression finds a phrase
  // across two blocks; it does where the blocks fall in two units, or in the first screen and the
  // first unit, as on the page holding the body whole (the split editor's preview).
  test('find reaches a phrase across two units as the page holding the whole body does', async () => {
    const { page, errors } = await openTabPage(fixture.browser.context, fixture.server);
    const whole = (await openTabPage(fixture.browser.context, fixture.server)).page;
    const found = async (on, query) => {
      await on.fill('#__md_find_input', '');
      await on.waitForFunction(() => document.querySelector('.__md_find_count').textContent === '');
      await on.fill('#__md_find_input', query);
      return (await on.waitForFunction(() => document.querySelector('.__md_find_count').textContent)).jsonValue();
    };
    try {
      await whole.goto(`${fixture.server.origin}/?tab=${fixture.server.tab}&edit-preview`);
      assert.equal(await whole.evaluate(() => window.__mdBodyComplete), true);
      assert.equal(await page.evaluate(() => window.__mdBodyComplete), true);
      // The last words before a unit and its first, with the white space between them as the page
      // holding the whole body reads it: [the unit before (-1: the first screen), the phrase as a
      // regular expression]. The phrase in the middle is one the document has once; the first
      // screen's ends as the screens before it do.
      const wholeText = await whole.evaluate(() => window.__mdUi.documentText().text);
      const units = await page.evaluate(() => window.__mdWindowed.unitTexts());
      const phrase = (before) => {
        const at = wholeText.indexOf(units[before + 1]);
        assert.ok(at > 0, `unit ${before + 1} reads on the whole page as in its text`);
        const words = wholeText.slice(0, at).match(/\S+\s+\S+\s+\S+\s*$/)[0] + wholeText.slice(at).match(/^\s*\S+\s+\S+\s+\S+/)[0];
        return words.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/\n/g, '\\n');
      };
      let middle = Math.floor(units.length / 2);
      while (wholeText.match(new RegExp(phrase(middle), 'g')).length > 1) middle++;
      const cases = [[-1, phrase(-1)], [middle, phrase(middle)]];
      for (const on of [page, whole]) {
        await on.keyboard.press('Control+f');
        await on.locator('.__md_find_toggle', { hasText: '.*' }).click();
      }
      for (const [before, query] of cases) {
        assert.equal(await found(page, query), await found(whole, query), query);
        // Enter steps from the top to the match across the boundary: in view, highlighted.
        await page.evaluate(() => window.scrollTo(0, 0));
        let shown = null;
        for (let press = 0; press < 6 && String(shown) !== String([before, before + 1]); press++) {
          await page.press('#__md_find_input', 'Enter');
          shown = await (await page.waitForFunction(() => {
            const range = [...CSS.highlights.get('md-find-current') || []][0];
            const box = range && range.getBoundingClientRect();
            if (!box || box.top < 0 || box.bottom > window.innerHeight) return false;
            const unit = (node) => Number(node.parentElement.closest('[data-md-unit]')?.getAttribute('data-md-unit') ?? -1);
            return [unit(range.startContainer), unit(range.endContainer)];
          })).jsonValue();
        }
        assert.deepEqual(shown, [before, before + 1], query);
      }
      assert.deepEqual(errors, []);
    } finally {
      await whole.close();
      await page.close();
    }
  });

  // The PDF export prints the page as it stands when the host is asked: by then it holds every block.
  test('paper gets the whole body, and the screen gives it back after', async () => {
    const { page, errors } = await openTabPage(fixture.browser.context, fixture.server);
    try {
      assert.equal(await page.evaluate(() => window.__mdBodyComplete), true);
      const atExport = await page.evaluate(() => new Promise((resolve) => {
        window.ipc = { postMessage: (message) => resolve({
          message, empty: document.querySelectorAll('.md-unit-empty').length, end: document.body.textContent.includes('zanzibarquux')
        }) };
        window.__mdUi.exportPdf();
      }));
      assert.deepEqual(atExport, { message: 'export-pdf:rgb(255,255,255)', empty: 0, end: true });
      await page.evaluate(() => { window.__mdExportPdfDone(true, '/tmp/readmes.pdf', ''); window.scrollBy(0, 40); });
      await page.waitForFunction(() => document.querySelectorAll('.md-unit-empty').length > window.__mdWindowed.unitCount() / 2);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  // A line added near the top changes the units about it only: far below, the block read is the same
  // element as before, its lines moved by the one added.
  test('a line added near the top keeps the blocks far below, renumbered', async () => {
    const at = lineOf('## project-60');
    await readingAt(at, async (page) => {
      await renderWithLines(lineOf('## project-5'), ['An added line.']);
      const after = await page.evaluate(async (line) => {
        const held = document.querySelector(`[data-md-line="${line}"]`);
        const refreshed = await window.__mdWindowed.refresh();
        return { refreshed, kept: held.isConnected, line: Number(held.getAttribute('data-md-line')) };
      }, at);
      assert.deepEqual(after, { refreshed: true, kept: true, line: at + 1 }, 'the block is the one the page held, renumbered');
    });
  });

  // A change on disk: the page stays, the changed part comes in, and the block read stays where it
  // stood in the window, its lines moved by those added above it.
  test('a change on disk is shown in place, the reader kept at the block read', async () => {
    const at = lineOf('## project-60');
    await readingAt(at, async (page) => {
      await page.waitForTimeout(300);
      const place = () => page.evaluate(() => {
        const read = [...document.querySelectorAll('.md-unit [data-md-line]')].find((el) => el.getBoundingClientRect().top >= 0);
        return { line: Number(read.getAttribute('data-md-line')), text: read.textContent, top: Math.round(read.getBoundingClientRect().top) };
      });
      const before = await place();
      // Two lines added above the heading.
      await changeOnDisk(at - 2, ['An added paragraph, zyxwvut.', '']);
      await page.waitForFunction((line) => document.querySelector(`[data-md-line="${line}"]`)?.textContent === 'project-60', at + 2);
      assert.equal(await page.evaluate(() => window.__samePage), true, 'the page was not loaded again');
      await page.waitForTimeout(300);
      const after = await place();
      assert.deepEqual({ ...after, top: Math.abs(after.top - before.top) <= 2 }, { ...before, line: before.line + 2, top: true },
        'the block read stands where it stood');
      await page.evaluate((line) => window.__mdLocateLine(line), at - 3);
      await page.waitForFunction(() => document.body.textContent.includes('zyxwvut'));
    });
  });
  // A change in the first screen (the page's own part, before the units): its blocks alike before and
  // after the change stay the same elements, renumbered, and the block read keeps its place.
  test('a change in the first screen changes only its blocks, the reader kept', async () => {
    const at = lineOf('## project-1');
    await readingAt(at, async (page) => {
      const read = () => page.evaluate(() => {
        const block = window.__kept;
        return { kept: block.isConnected, line: Number(block.getAttribute('data-md-line')), top: Math.round(block.getBoundingClientRect().top) };
      });
      const before = await page.evaluate((line) => {
        window.__kept = document.querySelector(`[data-md-line="${line}"]`);
        window.__title = document.querySelector('h1[data-md-line]');
        window.scrollBy(0, window.__kept.getBoundingClientRect().top - 120);
        return !window.__mdWindowed.box.contains(window.__kept);
      }, at);
      assert.equal(before, true, 'the block read is one of the first screen');
      const held = await read();
      await changeOnDisk(lineOf('### Installation'), ['An added paragraph, qwertyuiop.', '']);
      await page.waitForFunction(() => document.body.textContent.includes('qwertyuiop'));
      await page.waitForTimeout(300);
      assert.deepEqual(await read(), { ...held, line: held.line + 2 }, 'the block read is the same, renumbered, where it stood');
      assert.equal(await page.evaluate(() => window.__samePage && window.__title.isConnected), true,
        'the page stayed, and the blocks before the change with it');
    });
  });

  // The highlighter reaches a unit's block: the mark goes into the source, and the page takes it in
  // from the server's render, never rendering the whole text itself (which it would, knowing no text
  // of its own after a change on disk).
  test('a highlight in a unit is written into the source, the page kept windowed', async () => {
    const { server, documentPath } = fixture;
    const { page, errors } = await openTabPage(fixture.browser.context, server);
    try {
      assert.equal(await page.evaluate(() => window.__mdBodyComplete), true);
      await page.evaluate(() => {
        window.__samePage = true;
        window.addEventListener('md-content-updated', (event) => { window.__remapped ||= !!event.remapped; });
      });
      const changed = text.replace('zanzibarquux.', 'zanzibarquux, changed outside.');
      fs.writeFileSync(documentPath, changed);
      await server.command(`render ${server.tab}`);
      // Told again until heard: the page's event stream may not be open yet.
      await waitFor(async () => {
        await server.sendEvent('reload');
        await page.waitForTimeout(250);
        return page.evaluate(() => window.__remapped);
      }, { what: 'the change shown' });
      const line = lineOf('## project-60') + 2;
      await page.evaluate((at) => window.__mdLocateLine(at), line);
      await page.waitForSelector(`.md-unit > [data-md-line="${line}"]`);
      await page.evaluate((at) => {
        const text = [...document.querySelector(`.md-unit > [data-md-line="${at}"]`).childNodes].find((node) => node.nodeType === 3 && node.data.includes('dependencies'));
        const range = document.createRange();
        range.setStart(text, text.data.indexOf('dependencies'));
        range.setEnd(text, text.data.indexOf('dependencies') + 'dependencies'.length);
        document.getSelection().removeAllRanges();
        document.getSelection().addRange(range);
      }, line);
      await page.dispatchEvent('body', 'mouseup');
      await page.locator('#__md_hl_bar .__md_hl_apply').click();
      const marked = changed.split('\n');
      marked[line - 1] = marked[line - 1].replace('dependencies', '==dependencies==');
      await waitFor(() => fs.readFileSync(documentPath, 'utf8') === marked.join('\n'), { what: 'the mark in the source' });
      await server.command(`render ${server.tab}`);
      await server.sendEvent('preview-update');
      await page.waitForSelector(`.md-unit > [data-md-line="${line}"] mark`);
      // Placeholders still stand for the units the page does not hold: it never took the whole body in.
      assert.equal(await page.evaluate(() => window.__samePage && document.querySelectorAll('.md-unit-empty').length > 0), true);
      assert.deepEqual(errors, []);
    } finally {
      fs.writeFileSync(documentPath, text);
      await server.command(`render ${server.tab}`);
      await page.close();
    }
  });

  // In-place editing: a block's lines end where the next block of the document begins, held by the
  // page or not. The file keeps its line ends and its missing final one; leaving the mode brings in
  // the server's render of the saved text, the reader kept where they were.
  test('F2 edits a block deep in the page, the last of its unit, and a block of the first screen', async () => {
    const { server, documentPath } = fixture;
    const crlf = text.replace(/\n/g, '\r\n').replace(/\r\n$/, '');
    fs.writeFileSync(documentPath, crlf);
    await server.command(`render ${server.tab}`);
    const { page, errors } = await openTabPage(fixture.browser.context, server);
    const expected = sourceLines.slice(0, -1);  // the text's lines, without the line end it lacks now
    const onDisk = () => fs.readFileSync(documentPath, 'utf8');
    const editorText = () => page.evaluate(() => {
      const view = window.__cm6.EditorView.findFromDOM(document.querySelector('.__md_le_block .cm-editor'));
      return view.state.doc.toString();
    });
    const enterF2 = async () => {
      await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs);
      await page.keyboard.press('F2');
      await page.waitForFunction(() => document.documentElement.classList.contains('__md_live_on'));
    };
    // Opens the one-line block (a paragraph or a heading here) at `line`, which shows that line alone,
    // adds `added` to it and closes it, after a pause when `pause`: the file takes it.
    const edit = async (selector, line, added, pause = false) => {
      await page.click(selector);
      await page.waitForSelector('.__md_le_block .cm-content');
      assert.equal(await editorText(), expected[line - 1]);
      await page.keyboard.press('Control+End');
      await page.keyboard.type(added);
      // A writer who pauses: a timed save writes the text before the block's closing save does again.
      if (pause) await page.waitForTimeout(1500);
      expected.splice(line - 1, 1, ...(expected[line - 1] + added).split('\n'));
      await page.keyboard.press('Escape');
      const want = expected.join('\r\n');
      await page.waitForFunction(() => !document.querySelector('.__md_le_block'));
      await waitFor(() => onDisk() === want, { what: 'the edit on disk' });
      assert.equal(onDisk(), want);
    };
    try {
      assert.equal(await page.evaluate(() => window.__mdBodyComplete), true);
      const at = lineOf('## project-60');
      await page.evaluate((line) => window.__mdLocateLine(line), at);
      await page.waitForFunction((line) => document.querySelector(`[data-md-line="${line}"]`), at);
      await enterF2();
      // A unit from the heading on whose last block is a paragraph or a heading, brought in.
      const deep = await page.evaluate(async (line) => {
        const windowed = window.__mdWindowed;
        for (let i = windowed.unitAt(line); i < windowed.unitCount() - 1; i++) {
          const unit = await windowed.showUnit(i);
          const blocks = unit ? unit.querySelectorAll(':scope > [data-md-line]') : [];
          const last = blocks[blocks.length - 1];
          if (last && /^(P|H[2-4])$/.test(last.tagName)) return { line: Number(last.getAttribute('data-md-line')) };
        }
        return null;
      }, at);
      assert.ok(deep, 'a unit ending in a paragraph or a heading');
      await edit(`.md-unit > [data-md-line="${deep.line}"]`, deep.line, ' zqxedit\n\nzqxadded paragraph.', true);
      assert.equal(await page.locator(`.md-unit > [data-md-line="${deep.line + 2}"]`).innerText(), 'zqxadded paragraph.');

      // The watcher renders the saved text and tells the page: though F2 stays open, the page takes the
      // server's units and lines, the page kept and the reader too.
      await page.evaluate(() => { window.__samePage = true; });
      const top = (line) => page.evaluate((at) => Math.round(document.querySelector(`.md-unit > [data-md-line="${at}"]`).getBoundingClientRect().top), line);
      // Whether the units were taken from the server's list since `refreshed()`.
      const refreshed = () => page.evaluate(() => {
        window.__refreshed = false;
        window.addEventListener('md-content-updated', (event) => { window.__refreshed ||= !!event.remapped; });
      });
      const watcherSaw = async (line) => {
        const before = await top(line);
        await refreshed();
        // Rendered after each write, as the watcher does, and told again until heard: the page takes
        // the render of the text it saved last, and on a loaded machine a timed save may have written
        // the text before the block's closing save wrote it again.
        let renderedStamp = null;
        await waitFor(async () => {
          const stamp = fs.statSync(documentPath).mtimeMs;
          if (stamp !== renderedStamp) {
            await server.command(`render ${server.tab}`);
            renderedStamp = stamp;
          }
          await server.sendEvent('preview-update');
          await page.waitForTimeout(250);
          return page.evaluate(() => window.__refreshed);
        }, { what: 'the render taken' });
        assert.ok(Math.abs(await top(line) - before) <= 2, 'the block read stands where it stood');
        // Every heading the page holds stands at its line of the saved text.
        const misplaced = await page.evaluate((lines) => [...document.querySelectorAll('.md-unit h2, .md-unit h3, .md-unit h4')]
          .filter((h) => lines[Number(h.getAttribute('data-md-line')) - 1] !== '#'.repeat(Number(h.tagName[1])) + ' ' + h.textContent)
          .map((h) => h.textContent), expected);
        assert.deepEqual(misplaced, []);
      };
      await watcherSaw(deep.line);

      // A block of the next unit, shown or come in after the edit, its lines moved by the two added:
      // edited and saved where it stands.
      const next = await page.evaluate((line) => window.__mdWindowed.showUnit(window.__mdWindowed.unitAt(line) + 1).then((el) => [...el.children]
        .filter((block) => /^(P|H[2-4])$/.test(block.tagName)).map((block) => Number(block.getAttribute('data-md-line'))).find((at) => at > line)), deep.line + 2);
      await edit(`.md-unit > [data-md-line="${next}"]`, next, ' zqxsecond');

      // While a block is open its unit stays, however far the reader goes.
      await page.click(`.md-unit > [data-md-line="${next}"]`);
      await page.waitForSelector('.__md_le_block .cm-content');
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight / 2));
      await page.waitForTimeout(500);
      assert.equal(await page.evaluate((line) => window.__mdWindowed.isShown(window.__mdWindowed.unitAt(line)) && !!document.querySelector('.__md_le_block .cm-editor'), next), true);
      await page.keyboard.press('Escape');
      await page.evaluate((line) => window.__mdLocateLine(line), next);
      await scrollAtRest(page);
      await watcherSaw(next);
      assert.match(await page.locator(`.md-unit > [data-md-line="${next}"]`).innerText(), /zqxsecond$/);

      // Leaving brings in the server's render of the text as it stands, in the same page.
      await refreshed();
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.__refreshed);
      assert.equal(await page.evaluate(() => window.__samePage && !document.documentElement.classList.contains('__md_live_on')), true);

      // The last paragraph of the first screen: leaving brings in the server's render of it, in place.
      await page.evaluate(() => window.scrollTo(0, 0));
      await enterF2();
      const first = await page.evaluate(() => {
        const held = [...document.querySelectorAll('body > .md-chunk > [data-md-line]')].filter((el) => el.tagName === 'P');
        return Number(held[held.length - 1].getAttribute('data-md-line'));
      });
      await edit(`body > .md-chunk > [data-md-line="${first}"]`, first, ' zqxfirst');
      await server.command(`render ${server.tab}`);
      await refreshed();
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.__refreshed);
      await page.waitForFunction((line) => document.querySelector(`[data-md-line="${line}"]`)?.textContent.endsWith('zqxfirst'), first);
      assert.equal(await page.evaluate(() => window.__samePage), true);
      assert.equal(onDisk(), expected.join('\r\n'));
      assert.deepEqual(errors, []);
    } finally {
      fs.writeFileSync(documentPath, text);
      await server.command(`render ${server.tab}`);
      await page.close();
    }
  });
});
