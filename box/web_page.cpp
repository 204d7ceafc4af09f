// The live page of the virtual receiver: the screen a few times a second, the clock beside
// it, and a button for every control.
#include "box/web_control.h"

// The page is one static string, and all its behaviour runs in the browser. The screen image asks
// for /box/osd.png 250 ms after each loaded frame, or 1 s after a failed one. A frame counter in
// the query grows by one each time, so every request has a new URL. /box/state is polled every 500
// ms; a failed poll is ignored and the next one still follows.
const char* LivePageHtml()
{
    // stcText turns 90 kHz counts into seconds: 180000 shows as 2.000 s (180000), and a negative
    // count shows as no clock. One click listener posts the data-call URL of whatever element was
    // clicked. An answer that is not ok puts its status and text in the error line and leaves the
    // shown state as it was. Service buttons are added only when their count differs from
    // state.services. The current button is the one matching both sid and mux.
    return R"HTML(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>tezo-box</title>
<style>
body { font-family: sans-serif; background: #202428; color: #e0e0e0; margin: 16px; }
#view { display: flex; gap: 16px; align-items: flex-start; }
#screen { width: 720px; height: 576px; border: 1px solid #555; display: block; }
#clock { font-family: monospace; min-width: 260px; }
#clock dd { margin: 0 0 8px 0; font-size: 120%; }
button { margin: 2px; padding: 4px 10px; }
button.current { background: #4a7; }
#state, #error { font-family: monospace; white-space: pre-wrap; }
#error { color: #f88; }
</style>
</head>
<body>
<h1>tezo-box</h1>
<div id="view">
<img id="screen" alt="on-screen display">
<dl id="clock">
 <dt>System time counter</dt><dd id="stc">-</dd>
 <dt>Latest OSD change at</dt><dd id="change-stc">-</dd>
 <dt>Shown minus the nearest subtitle PTS</dt><dd id="change-offset">-</dd>
</dl>
</div>
<div id="services">Services: </div>
<div>
 <button data-call="/box/record?action=start">Record</button>
 <button data-call="/box/record?action=stop">Stop recording</button>
 <button data-call="/box/playback?action=start">Play recording</button>
 <button data-call="/box/playback?action=stop">Stop playback</button>
 <button data-call="/box/format?aspect=4:3">4:3</button>
 <button data-call="/box/format?aspect=16:9">16:9</button>
 <button data-call="/box/menu?action=show">Show menu</button>
 <button data-call="/box/menu?action=hide">Hide menu</button>
</div>
<div id="remote-pad"></div>
<script src="/box/remote.js"></script>
<div id="error"></div>
<div id="state"></div>
<script>
"use strict";
const screen = document.getElementById("screen");
let frame = 0;
function nextFrame() { screen.src = "/box/osd.png?frame=" + (frame++); }
screen.onload = () => setTimeout(nextFrame, 250);
screen.onerror = () => setTimeout(nextFrame, 1000);

// 90 kHz counts as seconds, or why there are none.
function stcText(stc) { return stc < 0 ? "no clock" : (stc / 90000).toFixed(3) + " s (" + stc + ")"; }

function showClock(state) {
  document.getElementById("stc").textContent = stcText(state.stc);
  document.getElementById("change-stc").textContent = state.osdChangeStc < 0 ? "-" : stcText(state.osdChangeStc);
  const offset = state.osdChangeOffsetMs;
  document.getElementById("change-offset").textContent =
    offset === null ? "no subtitle PTS" : (offset > 0 ? "+" : "") + offset + " ms" + (offset < 0 ? " (early)" : "");
}

function show(state) {
  document.getElementById("state").textContent = JSON.stringify(state, null, 1);
  showClock(state);
  const list = document.getElementById("services");
  if (list.querySelectorAll("button").length !== state.services.length) {
    for (const s of state.services) {
      const b = document.createElement("button");
      b.className = "zap";
      b.dataset.sid = s.sid;
      b.dataset.mux = s.mux;
      b.dataset.call = "/box/zap?sid=" + s.sid + "&mux=" + s.mux;
      b.textContent = "Zap " + s.sid + (s.tpid >= 0 ? " (teletext " + s.tpid + ")" : "");
      list.appendChild(b);
    }
  }
  for (const b of list.querySelectorAll("button"))
    b.classList.toggle("current", Number(b.dataset.sid) === state.sid && Number(b.dataset.mux) === state.mux);
}

async function call(url) {
  const answer = await fetch(url, { method: "POST" });
  const text = await answer.text();
  document.getElementById("error").textContent = answer.ok ? "" : answer.status + " " + text;
  if (answer.ok) show(JSON.parse(text));
}

document.addEventListener("click", (event) => {
  const url = event.target.dataset && event.target.dataset.call;
  if (url) call(url);
});

async function poll() {
  try { show(await (await fetch("/box/state")).json()); } catch (e) {}
  setTimeout(poll, 500);
}
poll();
nextFrame();
</script>
</body>
</html>
)HTML";
}
