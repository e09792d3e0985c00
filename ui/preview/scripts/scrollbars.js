// Scrollbars that show while the page scrolls, or while the pointer is at the window's right edge
// where they can be grabbed, and fade out about 2 s after.
(function () {
  'use strict';
  var root = document.documentElement;
  var timer = 0;
  var EDGE = 16;  // pixels from the right edge where a scrollbar can be grabbed

  function show() {
    if (!root.classList.contains('__md_scrolling')) root.classList.add('__md_scrolling');
    clearTimeout(timer);
    timer = setTimeout(function () { root.classList.remove('__md_scrolling'); }, 2000);
  }

  document.addEventListener('scroll', show, { passive: true, capture: true });
  document.addEventListener('mousemove', function (event) {
    if (event.clientX >= root.clientWidth - EDGE && root.scrollHeight > root.clientHeight) show();
  }, { passive: true });
})();
