#include "shell/tabs/tab_probe_script.h"

#include <fmt/format.h>

#include <string_view>

namespace quelto {

namespace {

// The time of the page's last change, kept from the moment the page is ready (and at the latest from
// its first probe) by an observer that stays: a switch to a page that has long been still need not
// watch it stay still again. Changes inside the tab strip do not count: the switch itself marks the
// incoming tab there, and the probe checks the strip on its own. Nor do pieces of a large body (or
// their groups) added at its end, below the first screen, nor what goes on inside them while the
// body is taken in (units put in, their blocks named and decorated): a large page takes its body in
// for many seconds, and every switch to it would otherwise wait out the probe's longest wait.
// Without an observer the page counts as still.
constexpr std::string_view kDomClock = R"JS(if(!window.__mdDomChangedAt){
  window.__mdDomChangedAt=Date.now();
  var laterPiece=function(node){
    return node.nodeType===3||(node.nodeType===1&&(node.classList.contains('md-chunk')||node.hasAttribute('data-md-later')));
  };
  var insideLater=function(node){
    var element=node.nodeType===1?node:node.parentElement;
    return !!(element&&element.closest('[data-md-later]'));
  };
  try{
    new MutationObserver(function(records){
      var strip=document.getElementById('__md_tabstrip');
      for(var i=0;i<records.length;i++){
        var record=records[i];
        if(strip&&strip.contains(record.target))continue;
        if(record.target===document.body&&record.type==='childList'&&!record.removedNodes.length&&
           Array.prototype.every.call(record.addedNodes,laterPiece))continue;
        if(insideLater(record.target))continue;
        window.__mdDomChangedAt=Date.now();return;
      }
    }).observe(document.documentElement,{childList:true,subtree:true,attributes:true,characterData:true});
  }catch(e){window.__mdDomChangedAt=1;}
})JS";

// Runs in the incoming page. A page that is already probing this serial is left alone, so the
// watchdog's re-probes never start a second loop. An application page acknowledges once its chrome
// shows the wanted tab and it has not changed for 120 ms; the loading page of a tab still rendering
// never does: the outgoing page stays until the incoming one can show its document.
constexpr std::string_view kProbeTemplate = R"JS((function(){
var S=__SERIAL__;
if(window.__mdProbeSerial===S)return;
window.__mdProbeSerial=S;
var t0=Date.now(),acked=false;
function post(m){try{window.ipc&&window.ipc.postMessage(m);}catch(e){}}
function ack(){if(acked)return;acked=true;post('tab-painted:'+S);}
function frames(fn){requestAnimationFrame(function(){requestAnimationFrame(fn);});}
function chromeReady(){
  if(document.readyState==='loading')return false;
  if(document.getElementById('__md_loading'))return false;
  if(String(location.href).indexOf('about:')===0)return false;
  if(!window.__MD_TOKEN&&!window.__MD_TAB)return Date.now()-t0>400;
  if(!document.getElementById('__md_titlebar'))return false;
  if(window.__mdSidebarPending&&window.__mdSidebarReady!==true&&Date.now()-t0<2000)return false;
  var strip=document.getElementById('__md_tabstrip');
  if(!strip||getComputedStyle(strip).display==='none')return true;
  if(!strip.children.length)return false;
  var want=parseInt(window.__mdPreactiveWant,10);
  if(want){
    var active=strip.querySelector('.__md_tab_active');
    if(!active||active.getAttribute('data-id')!==String(want))return false;
  }
  return true;
}
function whenStable(done){
  __DOM_CLOCK__
  var start=Date.now();
  (function check(){
    var now=Date.now();
    if(now-window.__mdDomChangedAt>=120||now-start>400){done();return;}
    setTimeout(check,16);
  })();
}
function look(){
  if(Date.now()-t0>60000)return;
  if(chromeReady()){whenStable(function(){frames(ack);});return;}
  setTimeout(look,16);
}
try{
  if(document.readyState==='loading')post('tab-loading');
  look();
}catch(e){ack();}
})();)JS";

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(from, start)) != std::string_view::npos; start = found + from.size())
    result.append(text.substr(start, found - start)).append(to);
  return result.append(text.substr(start));
}

}  // namespace

std::string preactivate_script(std::uint64_t tab) {
  return fmt::format("window.__mdPreactiveWant={0};window.__mdStripPreactive&&window.__mdStripPreactive({0});", tab);
}

std::string dom_clock_script() { return std::string(kDomClock); }

std::string probe_script(std::uint64_t serial) {
  return replace_all(replace_all(kProbeTemplate, "__DOM_CLOCK__", kDomClock), "__SERIAL__", std::to_string(serial));
}

}  // namespace quelto
