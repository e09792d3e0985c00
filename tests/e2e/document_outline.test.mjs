// The sidebar's outline and the anchors of headings in headless Chromium against the real server: the
// title bar's button and the outline key open and close the sidebar, the outline lists the headings
// and takes the reader to one, and links to headings of the same document reach them by the names
// readers' usual hosts give them.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { documentFixture, openTabPage, refreshedBy, scrollAtRest } from './harness.mjs';

// Each heading and the anchor it is reached by.
const SLUGS = [
  ['Setup', 'setup'],
  ['Hello, World!', 'hello-world'],
  ['C++ & Rust', 'c--rust'],
  ['1.2 Release Notes', '12-release-notes'],
  ['snake_case and kebab-case', 'snake_case-and-kebab-case'],
  ['安装 指南', '安装-指南'],
  ['Привет мир', 'привет-мир'],
  ['Émile *Zola*', 'émile-zola'],
  ['Setup', 'setup-1'],
  ['Setup', 'setup-2'],
  ['Setup 1', 'setup-1-1']
];
const filler = Array.from({ length: 30 }, (_, i) => `Paragraph ${i + 1} of text that fills the page.`).join('\n\n');
const LONG_CODE = 'const line = ' + Array.from({ length: 40 }, (_, i) => `part${i}`).join(' + ') + '; // END-OF-LINE';
const text = '# Guide\n\n> [!WARNING]\n> Mind the gap.\n\n```js\n' + LONG_CODE + '\n```\n\n- [Setup](#setup)\n- [Russian](#привет-мир)\n- [Third setup](#setup-2)\n- [Typed](#Hello,%20World!)\n\n' +
  SLUGS.map(([heading], index) => `${index % 2 ? '###' : '##'} ${heading}\n\n${filler}\n`).join('\n');

const fixture = documentFixture('guide.md', text);

async function openPage() {
  const { page, errors } = await openTabPage(fixture.browser.context, fixture.server);
  await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
  return { page, errors };
}

const headingIds = (page) => page.$$eval('h2, h3', (nodes) => nodes.filter((node) => !node.closest('[role="dialog"]')).map((node) => node.id));

// Waits until the heading stands just below the title bar, where a scroll to it brings it.
const headingReached = (page, slug) => page.waitForFunction((wanted) => {
  const bar = document.getElementById('__md_titlebar').getBoundingClientRect().bottom;
  const top = document.getElementById(wanted).getBoundingClientRect().top;
  return top >= bar && top < bar + 40;
}, slug);

// Headings inside the program's own dialogs (such as an engine's offer) are not the document's.
const headingAtTop = (page) => page.evaluate(() => {
  const bar = document.getElementById('__md_titlebar').getBoundingClientRect().bottom;
  const shown = Array.from(document.querySelectorAll('h2, h3')).filter((h) => !h.closest('[role="dialog"]')).filter((h) => h.getBoundingClientRect().top >= bar - 2);
  return shown[0] && shown[0].id;
});

describe('outline and heading anchors', { concurrency: 1 }, () => {
  test('headings are named as readers expect and links to them scroll there', async () => {
    const { page, errors } = await openPage();
    assert.deepEqual(await headingIds(page), SLUGS.map(([, slug]) => slug));
    for (const [label, slug] of [['Third setup', 'setup-2'], ['Russian', 'привет-мир'], ['Typed', 'hello-world'], ['Setup', 'setup']]) {
      // The last link's scroll eases on for a few frames after its heading is in place: it would
      // carry the page away from the top again, and the next click would miss its link.
      await scrollAtRest(page);
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.click(`li > a:text-is("${label}")`);
      await headingReached(page, slug);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a wheel turned while a link\'s scroll eases leaves the page where the reader took it', async () => {
    const { page, errors } = await openPage();
    // The click and the wheel in one turn, before the easing's first frame; then frames until the
    // longest easing (600 ms) would have ended.
    const stillBelow = await page.evaluate(() => new Promise((resolve) => {
      window.scrollTo(0, 0);
      document.querySelector('li > a[href="#setup-2"]').click();
      window.dispatchEvent(new WheelEvent('wheel', { deltaY: 1 }));
      const start = performance.now();
      (function frame() {
        if (performance.now() - start < 700) requestAnimationFrame(frame);
        else requestAnimationFrame(() => resolve(document.getElementById('setup-2').getBoundingClientRect().top > innerHeight));
      })();
    }));
    assert.equal(stillBelow, true, 'the page stayed away from the link\'s heading');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the title bar button and the outline key open the outline, which takes the reader to a heading', async () => {
    const { page, errors } = await openPage();
    assert.equal(await page.isVisible('#__md_sidebar'), false);
    await page.click('#__md_tb_toc');
    await page.waitForSelector('#__md_sidebar .__md_toc_item');
    const items = await page.$$eval('#__md_sidebar .__md_toc_item', (nodes) => nodes.map((node) => node.textContent));
    assert.deepEqual(items, ['Guide', ...SLUGS.map(([heading]) => heading.replace(/\*/g, ''))]);
    // The body moves aside for the sidebar.
    const left = await page.evaluate(() => document.querySelector('h1').getBoundingClientRect().left);
    assert.ok(left > (await page.evaluate(() => document.getElementById('__md_sidebar').getBoundingClientRect().right)));

    await page.click('#__md_sidebar .__md_toc_item[href="#setup-1-1"]');
    await page.waitForFunction(() => {
      const current = document.querySelector('.__md_toc_current');
      return current && current.textContent === 'Setup 1';
    });
    // A page that stood still a while may not have begun its scroll yet: on a loaded machine its
    // frames come late. The heading reached first, then the scroll's end.
    await headingReached(page, 'setup-1-1');
    await scrollAtRest(page);
    assert.equal(await headingAtTop(page), 'setup-1-1');
    assert.equal(await page.evaluate(() => localStorage.getItem('quelto-toc-visible')), '1');

    // The outline key closes it again; it stays closed for the next page.
    await page.keyboard.press('Control+Shift+O');
    await page.waitForSelector('#__md_sidebar', { state: 'hidden' });
    assert.equal(await page.evaluate(() => localStorage.getItem('quelto-toc-visible')), '0');
    await page.keyboard.press('Control+Shift+O');
    await page.waitForSelector('#__md_sidebar .__md_toc_item');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the outline marks the heading the reader went to, and at the end of the page the last one in view', async () => {
    const { page, errors } = await openPage();
    // A window taller than a section: the last headings can never rise to the top of it.
    await page.setViewportSize({ width: 1100, height: 2400 });
    await page.evaluate(() => { if (!document.documentElement.classList.contains('__md_sidebar_open')) window.__mdToggleSidebar(); });
    await page.waitForSelector('#__md_sidebar .__md_toc_item');
    const items = page.locator('#__md_sidebar .__md_toc_item');
    const count = await items.count();
    const marked = () => page.evaluate(() =>
      Array.from(document.querySelectorAll('#__md_sidebar .__md_toc_item')).findIndex((item) => item.classList.contains('__md_toc_current')));
    for (const index of [count - 2, count - 1, count - 3, 2]) {
      await items.nth(index).click();
      await scrollAtRest(page);
      assert.equal(await marked(), index, `after a click on entry ${index}`);
    }
    // The reader's own scrolling marks by the page again: at its end, the last heading in view.
    await page.mouse.move(700, 400);
    await page.mouse.wheel(0, 100000);
    await page.waitForFunction(() => scrollY + innerHeight >= document.documentElement.scrollHeight - 2);
    await page.waitForFunction((last) => document.querySelectorAll('#__md_sidebar .__md_toc_item')[last]
      .classList.contains('__md_toc_current'), count - 1);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the outline keeps the marked heading in sight as the reader goes deeper and back', async () => {
    const { page, errors } = await openPage();
    // A window too low for the whole outline: the sidebar's list scrolls.
    await page.setViewportSize({ width: 1100, height: 320 });
    await page.evaluate(() => { if (!document.documentElement.classList.contains('__md_sidebar_open')) window.__mdToggleSidebar(); });
    await page.waitForSelector('#__md_sidebar .__md_toc_item');
    assert.ok(await page.$eval('.__md_lib_body', (list) => list.scrollHeight > list.clientHeight + 40));
    // The mark may already name the heading before the move: the page opened where the last test
    // left the document (its end) and only then became lower, so the mark fell out of sight. The move
    // takes it back into sight once the page has handled the scroll, a frame later.
    for (const [where, heading] of [['end', 'Setup 1'], ['top', 'Guide']]) {
      await page.evaluate((end) => window.scrollTo(0, end ? document.documentElement.scrollHeight : 0), where === 'end');
      await page.waitForFunction((wanted) => {
        const mark = document.querySelector('#__md_sidebar .__md_toc_current');
        const view = document.querySelector('.__md_lib_body').getBoundingClientRect();
        const box = mark && mark.getBoundingClientRect();
        return !!box && mark.textContent === wanted && box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
      }, heading);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('printed, the dark page is the light document column alone, its code wrapped', async () => {
    const { page, errors } = await openTabPage(fixture.browser.context, fixture.server, { theme: 'dark' });
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    await page.evaluate(() => { if (!document.documentElement.classList.contains('__md_sidebar_open')) window.__mdToggleSidebar(); });
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    await page.emulateMedia({ media: 'print' });
    const printed = await page.evaluate(() => {
      const style = (selector, pseudo) => getComputedStyle(document.querySelector(selector), pseudo);
      return {
        heading: style('h2').color,
        text: style('p').color,
        alert: style('blockquote.alert', '::before').color,
        background: style('body').backgroundColor,
        indent: style('body').paddingLeft,
        sidebar: style('#__md_sidebar').display,
        code: style('pre').whiteSpace
      };
    });
    assert.deepEqual(printed, {
      heading: 'rgb(51, 51, 51)', text: 'rgb(51, 51, 51)', alert: 'rgb(180, 83, 9)', background: 'rgb(255, 255, 255)',
      indent: '0px', sidebar: 'none', code: 'pre-wrap'
    });
    await page.emulateMedia({ media: 'screen' });
    assert.deepEqual(errors, []);
    await page.close();
  });
  test('headings patched in are named with the others as one pass over the document names them', async () => {
    const { page, errors } = await openPage();
    await page.waitForFunction(() => window.__mdShownSource() !== null);
    // A new first "Setup" moves every later one on, and "Setup 1" with them.
    const changed = text.replace('## Setup\n', '## Setup\n\nThe new first setup.\n\n### Setup\n');
    // What the watcher does on a change: the tab rendered again, its page told.
    const write = async (content) => {
      fs.writeFileSync(fixture.documentPath, content);
      await fixture.server.command(`render ${fixture.server.tab}`);
      await fixture.server.sendEvent('reload');
    };
    try {
      assert.equal(await refreshedBy(page, () => write(changed)), 'blocks');
      const patched = await headingIds(page);
      const fresh = await openPage();
      assert.deepEqual(patched, await headingIds(fresh.page));
      assert.deepEqual(patched.filter((id) => id.startsWith('setup')), ['setup', 'setup-1', 'setup-2', 'setup-3', 'setup-1-1']);
      await fresh.page.close();
    } finally {
      await write(text);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
});
