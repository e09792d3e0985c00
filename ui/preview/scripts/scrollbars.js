// Scrollbars that show while their area scrolls, or while the pointer is at the window's right edge
// where the page's can be grabbed, and fade out about 2 s after. The mark goes on the element that
// scrolls (the root for the page itself): the colour is inherited, and marking the root for every
// scroll of an inner area (the source editor, a code block) would restyle the whole document.
(function () {
  'use strict';
  var root = document.documentElement;
  var EDGE = 16;  // pixels from the right edge where a scrollbar can be grabbed
  var timers = new Map();

  function show(el) {
    if (!el.classList.contains('__md_scrolling')) el.classList.add('__md_scrolling');
    clearTimeout(timers.get(el));
    timers.set(el, setTimeout(function () {
      timers.delete(el);
      el.classList.remove('__md_scrolling');
    }, 2000));
  }

  document.addEventListener('scroll', function (event) {
    show(event.target && event.target.nodeType === 1 ? event.target : root);
  }, { passive: true, capture: true });
  document.addEventListener('mousemove', function (event) {
    if (event.clientX >= root.clientWidth - EDGE && root.scrollHeight > root.clientHeight) show(root);
  }, { passive: true });
})();
