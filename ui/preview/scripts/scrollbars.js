// Scrollbars that show while the page scrolls and fade out about 2 s after it stops.
(function () {
  'use strict';
  var root = document.documentElement;
  var timer = 0;
  function idle() { root.classList.remove('__md_scrolling'); }
  document.addEventListener('scroll', function () {
    if (!root.classList.contains('__md_scrolling')) root.classList.add('__md_scrolling');
    clearTimeout(timer);
    timer = setTimeout(idle, 2000);
  }, { passive: true, capture: true });
})();
