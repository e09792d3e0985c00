// The word-count badge, off unless "quelto-wordcount" is "1": every CJK character counts as one word,
// every run of other letters or digits as one; with a selection the badge counts that as well.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var CJK = '\\p{Script=Han}\\p{Script=Hiragana}\\p{Script=Katakana}\\p{Script=Hangul}\\u30fc';
  var WORD = new RegExp('[' + CJK + ']|(?:(?![' + CJK + '])[\\p{L}\\p{N}\\p{M}])+', 'gu');

  function countWords(text) {
    var found = String(text || '').match(WORD);
    return found ? found.length : 0;
  }
  window.__mdCountWords = countWords;

  if (!ui || window !== window.top || window.__mdNewTabHost) return;
  var badge = null;
  var timer = 0;

  function enabled() {
    try { return localStorage.getItem('quelto-wordcount') === '1'; } catch (e) { return false; }
  }

  function number(n) {
    try { return n.toLocaleString(window.__lang || undefined); } catch (e) { return String(n); }
  }

  // The document's count, kept while the badge shows: counted whole once the body has changed, and
  // for the later part of a large page only what came, which nothing runs across. Folded sections
  // count: folding changes the view, not the document.
  var total = 0;
  var stale = true;
  var WHOLE = { folded: true };
  function countAppended(event) {
    event.blocks.forEach(function (block) { total += countWords(ui.documentText(block, WHOLE).text); });
  }

  // A windowed body is counted in the text of its units, which the server gives, a few
  // milliseconds a turn; the badge shows the count once it is whole.
  var counting = 0;
  function countWindowed(body) {
    var token = ++counting;
    var sum = countWords(ui.documentText(null, { folded: true, outside: body.box }).text);
    body.unitTexts().then(function (texts) {
      var index = 0;
      (function turn() {
        if (token !== counting) return;
        for (var start = performance.now(); index < texts.length && performance.now() - start < 8; index++) {
          sum += countWords(texts[index]);
        }
        if (index < texts.length) { setTimeout(turn, 0); return; }
        total = sum;
        update();
      })();
    }, function () { /* the count stays as it was */ });
  }

  function update() {
    if (!badge) return;
    if (stale && window.__mdWindowed) {
      stale = false;
      countWindowed(window.__mdWindowed);
    } else if (stale) {
      total = countWords(ui.documentText(null, WHOLE).text);
    }
    stale = false;
    var all = total;
    var selection = document.getSelection();
    var anchor = selection && !selection.isCollapsed ? selection.anchorNode : null;
    var holder = anchor && (anchor.nodeType === 1 ? anchor : anchor.parentElement);
    var picked = holder && !ui.chrome(holder) ? countWords(selection.toString()) : 0;
    badge.textContent = ui.t('wordcount.count', { count: number(all) }) +
      (picked ? ' \u00b7 ' + ui.t('wordcount.selected', { count: number(picked) }) : '');
  }

  function later() {
    clearTimeout(timer);
    timer = setTimeout(update, 150);
  }

  function show(on) {
    if (on && !badge) {
      badge = ui.el('div');
      badge.id = '__md_wordcount';
      badge.setAttribute('aria-live', 'polite');
      document.body.appendChild(badge);
      stale = true;
      update();
    } else if (!on && badge) {
      badge.parentNode.removeChild(badge);
      badge = null;
    }
  }

  // The settings switch the badge through here: stored for the page, saved with the settings.
  window.__mdSetWordcountEnabled = function (on) {
    try { localStorage.setItem('quelto-wordcount', on ? '1' : '0'); } catch (e) { /* storage unavailable */ }
    show(!!on);
    if (typeof window.__mdUiPersist === 'function') window.__mdUiPersist({ wordcount_enabled: !!on });
  };

  document.addEventListener('selectionchange', function () { if (badge) later(); });
  window.addEventListener('md-content-updated', function (event) {
    if (!badge || (event.windowed && !event.remapped)) return;  // a windowed body is counted from its text
    if (event.appended && !stale && !event.remapped) countAppended(event);
    else stale = true;
    later();
  });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', function () { show(enabled()); });
  else show(enabled());
})();
