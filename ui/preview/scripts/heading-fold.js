// Fold marks beside headings H1 to H3: a click hides or shows everything up to the next heading of the
// same or a higher level. Folds are per page view; a refreshed body is decorated again.
(function () {
  'use strict';
  var LEVEL = { H1: 1, H2: 2, H3: 3, H4: 4, H5: 5, H6: 6 };
  var t = window.__t || function (key) { return key; };

  // The element after this one; a section goes on in the next chunk of a chunked body.
  function after(el) { return window.__mdBlocks ? window.__mdBlocks.after(el) : el.nextElementSibling; }

  function sectionOf(heading) {
    var level = LEVEL[heading.tagName];
    var members = [];
    for (var el = after(heading); el; el = after(el)) {
      if (LEVEL[el.tagName] && LEVEL[el.tagName] <= level) break;
      if (el.id && el.id.indexOf('__md_') === 0) break;
      if (el.tagName === 'SCRIPT' || el.classList.contains('md-footnotes')) break;
      members.push(el);
    }
    return members;
  }

  function setFolded(heading, folded) {
    heading.classList.toggle('__md_folded', folded);
    var mark = heading.querySelector(':scope > .__md_fold');
    if (mark) {
      mark.title = t(folded ? 'toc.expandSection' : 'toc.collapseSection');
      mark.setAttribute('aria-expanded', folded ? 'false' : 'true');
    }
    // Unfolding shows only what no inner fold still hides.
    var hiddenBy = null;
    sectionOf(heading).forEach(function (el) {
      if (folded) { el.classList.add('__md_fold_hidden'); return; }
      if (hiddenBy && LEVEL[el.tagName] && LEVEL[el.tagName] <= LEVEL[hiddenBy.tagName]) hiddenBy = null;
      if (!hiddenBy) el.classList.remove('__md_fold_hidden');
      if (!hiddenBy && el.classList.contains('__md_folded')) hiddenBy = el;
    });
  }

  function decorate(root) {
    window.__mdUi.matching(root, 'h1, h2, h3').forEach(function (heading) {
      if (heading.closest('[id^="__md_"]') || heading.querySelector(':scope > .__md_fold')) return;
      var mark = document.createElement('button');
      mark.type = 'button';
      mark.className = '__md_fold';
      mark.contentEditable = 'false';
      mark.title = t('toc.collapseSection');
      mark.setAttribute('aria-expanded', 'true');
      heading.insertBefore(mark, heading.firstChild);
    });
  }

  document.addEventListener('click', function (event) {
    var mark = event.target.closest && event.target.closest('.__md_fold');
    if (!mark) return;
    event.preventDefault();
    event.stopPropagation();
    var heading = mark.parentElement;
    setFolded(heading, !heading.classList.contains('__md_folded'));
  });

  if (window.__mdUi) window.__mdUi.decorate(decorate);
})();
