// In-place editing renders a left block from its own lines and the definitions it reads elsewhere,
// not from the whole text: the blocks it shows must be those of a whole render of the saved file,
// reference links and footnotes (their numbers and their section) included.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { documentFixture, openTabPage, PAGE_DEADLINE } from './harness.mjs';
import { waitFor } from './app_harness.mjs';

const DOCUMENT = [
  '# Notes', '',
  '[guide]: https://example.org/guide "The guide"',
  '[^first]: The first note,',
  '    continued on a second line.', '',
  'Intro paragraph with [guide] and a note[^first].', '',
  '```text',
  '[guide]: https://wrong.example/',
  '[^second]: not a note',
  '```', '',
  'The edited paragraph cites [guide], [manual][] and [^second].', '',
  '- a list item with [^first]', '',
  '[manual]: https://example.org/manual',
  '[^second]: The second note.',
  '[^third]: A note', '    over two lines.', '',
  'Last paragraph with [^third].', ''
].join('\n');
const fixture = documentFixture('notes.md', DOCUMENT);
const onDisk = () => fs.readFileSync(fixture.documentPath, 'utf8');

describe('a left block renders as in the whole document', { concurrency: 1 }, () => {
  let page;
  before(async () => {
    ({ page } = await openTabPage(fixture.browser.context, fixture.server));
    await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: PAGE_DEADLINE });
    // The bodies of the line-range renders the page asks for.
    await page.evaluate(() => {
      window.__renderBodies = [];
      const original = window.fetch;
      window.fetch = (url, init) => {
        if (String(url).includes('/_edit/render') && init && init.body instanceof Blob) {
          init.body.text().then((text) => window.__renderBodies.push(JSON.parse(text)));
        }
        return original(url, init);
      };
    });
    await page.keyboard.press('F2');
    await page.waitForFunction(() => document.documentElement.classList.contains('__md_live_on'), null, { timeout: PAGE_DEADLINE });
  });
  after(async () => {
    if (page) await page.close();
  });

  // The page's block of the line and its footnote section, and those of a whole render of the text.
  const shownAndWhole = (line, text) => page.evaluate(async ({ line: at, text: whole }) => {
    const pick = (root) => [root.querySelector(`[data-md-line="${at}"]`)?.outerHTML, root.querySelector('.md-footnotes')?.outerHTML];
    const answer = await fetch('/_edit/render', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ content: whole })
    }).then((r) => r.json());
    return { shown: pick(document.body), whole: pick(new DOMParser().parseFromString(answer.html, 'text/html').body) };
  }, { line, text });

  const edits = [
    { block: 'The edited paragraph', added: ' Also [^third] and [guide].', shows: 'and guide.' },
    { block: 'Intro paragraph', added: ' And [^second], [manual].', shows: 'manual.' },
    { block: 'Last paragraph', added: ' See [manual].', shows: 'See manual.' }
  ];
  for (const edit of edits) {
    test(`${edit.block}: edited, left, shown as the whole render shows it`, async () => {
      const target = page.locator('body > p', { hasText: edit.block });
      const line = Number(await target.getAttribute('data-md-line'));
      await target.click();
      await page.waitForSelector('.__md_le_block .cm-content');
      await page.keyboard.press('Control+End');
      await page.keyboard.type(edit.added);
      await page.evaluate(() => { window.__renderBodies.length = 0; });
      await page.keyboard.press('Escape');
      await page.waitForFunction((text) => [...document.querySelectorAll('body > p')].some((p) => p.textContent.includes(text)),
        edit.shows, { timeout: PAGE_DEADLINE });
      const text = await waitFor(() => onDisk().includes(edit.added) && onDisk(), { what: 'the saved text', timeout: PAGE_DEADLINE });

      const { shown, whole } = await shownAndWhole(line, text);
      assert.ok(whole.every(Boolean), 'the whole render has the block and the notes');
      assert.deepEqual(shown, whole);
      // Only the block, the one before it and the definitions were sent, not the other paragraphs.
      const sent = await page.evaluate(() => window.__renderBodies.map((body) => body.content));
      assert.equal(sent.length, 1);
      for (const other of edits.filter((e) => e !== edit)) assert.ok(!sent[0].includes(other.block), sent[0]);
    });
  }
});
