// Guide behaviour: fills the hidden fields with the item under the pointer or the focus before
// any click reaches it (the player replaces the items' click handlers), and moves the focus
// with the arrow keys.
(function () {
  "use strict";

  var FIELDS = ["c_uid", "c_filename", "c_fileExtension", "c_mediaTitle", "c_actors", "c_year",
    "c_description", "c_total_ads", "c_ad_interval", "c_ad_name", "c_ad_number", "c_tokens",
    "c_userTokenValue", "c_numHours", "c_streamtype", "c_mediaID", "c_iptvID", "c_playlist",
    "c_adbeginning", "c_cid", "c_priceFormatted"];

  function items() {
    return Array.prototype.slice.call(document.getElementsByName("clip_control"));
  }

  function select(el) {
    FIELDS.forEach(function (name) {
      var field = document.getElementsByName(name)[0];
      if (field) field.value = el.getAttribute("data-" + name) || "";
    });
    items().forEach(function (other) { other.classList.toggle("selected", other === el); });
    showDetails(el);
  }

  function showDetails(el) {
    var get = function (name) { return el.getAttribute("data-" + name) || ""; };
    var meta = [];
    if (get("c_streamtype") === "iptv") meta.push("Channel " + get("c_cid"));
    if (get("c_year")) meta.push(get("c_year"));
    if (get("c_priceFormatted")) meta.push(get("c_priceFormatted"));
    if (get("c_numHours") !== "0" && get("c_numHours")) meta.push(get("c_numHours") + " hours");
    if (get("c_actors")) meta.push(get("c_actors"));
    document.getElementById("details-title").textContent = get("c_mediaTitle");
    document.getElementById("details-meta").textContent = meta.join("  \u00b7  ");
    document.getElementById("details-desc").textContent = get("c_description");
  }

  // The nearest item in a direction, by the centres of their boxes.
  function neighbour(from, dx, dy) {
    var a = from.getBoundingClientRect();
    var ax = a.left + a.width / 2, ay = a.top + a.height / 2;
    var best = null, bestScore = Infinity;
    items().forEach(function (el) {
      if (el === from) return;
      var b = el.getBoundingClientRect();
      var x = b.left + b.width / 2 - ax, y = b.top + b.height / 2 - ay;
      var along = x * dx + y * dy;
      if (along <= 1) return;
      var across = Math.abs(x * dy) + Math.abs(y * dx);
      var score = along + 2 * across;
      if (score < bestScore) { bestScore = score; best = el; }
    });
    return best;
  }

  function wire(el) {
    el.addEventListener("mousedown", function () { select(el); });
    el.addEventListener("mouseenter", function () { select(el); });
    el.addEventListener("focus", function () { select(el); });
    el.addEventListener("keydown", function (e) {
      var moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
      if (e.key === "Enter" || e.key === " ") {
        e.preventDefault();
        select(el);
        el.click();  // reaches whatever click handler the player gave the item
      } else if (moves[e.key]) {
        e.preventDefault();
        var next = neighbour(el, moves[e.key][0], moves[e.key][1]);
        if (next) { next.focus(); next.scrollIntoView({ block: "nearest" }); }
      }
    });
  }

  function tick() {
    var now = new Date();
    var pad = function (n) { return (n < 10 ? "0" : "") + n; };
    document.getElementById("clock").textContent = pad(now.getHours()) + ":" + pad(now.getMinutes());
  }

  items().forEach(wire);
  tick();
  setInterval(tick, 10000);
  var first = items()[0];
  if (first) first.focus();
})();
