// The page: files dropped or chosen are written into the decoder's memory
// file system (one folder, so that a picture finds a palette or interlace
// file dropped with it) and opened one at a time by the format library.
// What the library does not read and the browser does (PNG, JPEG, GIF,
// WebP) is decoded by the browser. Nothing leaves the computer.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $("picture"), view = $("view"), strip = $("strip");
  const status = $("status"), details = $("details");
  const ctx = canvas.getContext("2d", { willReadFrequently: true });

  // Two of the library's result codes: file too big, no such file.
  const ResultFileTooBig = 20, ResultMissing = 22;

  let lib = null;          // the WebAssembly module
  let api = null;          // its functions
  let folder = "";         // the memory file system's folder of this drop
  let dropCount = 0;
  let files = [];          // {name, path, file, failed}
  let index = -1;          // the file shown
  let shown = null;        // {image: ImageData, aspectX, aspectY, name}
  let zoom = 1;
  let zoomChosen = false;  // the user picked a zoom: keep it while stepping
  let openStarted = 0;     // when the current drop (or step) began, for the timing

  // Shows a line in the status bar; a message is a failure.
  function say(text, isMessage) {
    status.textContent = text;
    status.className = isMessage ? "message" : "";
  }

  function baseName(name) {
    const dot = name.lastIndexOf(".");
    return dot > 0 ? name.slice(0, dot) : name;
  }
  function extension(name) {
    const dot = name.lastIndexOf(".");
    return dot >= 0 ? name.slice(dot + 1).toUpperCase() : "";
  }

  // The stretch of the shown pixels: the longer side of the pixel aspect
  // grows, as the viewer draws it.
  function stretch() {
    if (!shown || !$("aspect").checked) return { x: 1, y: 1 };
    const ax = Math.max(shown.aspectX, 1), ay = Math.max(shown.aspectY, 1);
    return { x: ax > ay ? ax / ay : 1, y: ay > ax ? ay / ax : 1 };
  }

  // The largest whole zoom at which the picture fits the view, at least 1.
  function fittingZoom() {
    const s = stretch();
    const w = shown.image.width * s.x, h = shown.image.height * s.y;
    const room = Math.min((view.clientWidth - 16) / w, (view.clientHeight - 16) / h);
    return Math.max(1, Math.min(16, Math.floor(room)));
  }

  function layout() {
    if (!shown) return;
    if (!zoomChosen) zoom = fittingZoom();
    const s = stretch();
    canvas.style.width = Math.round(shown.image.width * zoom * s.x) + "px";
    canvas.style.height = Math.round(shown.image.height * zoom * s.y) + "px";
    $("zoom").textContent = zoom + "\u00d7";
    const aspect = shown.aspectX === shown.aspectY ? "1:1" : shown.aspectX + ":" + shown.aspectY;
    details.textContent = shown.format + " \u2014 " + shown.image.width + "x" + shown.image.height +
      " \u2014 pixel aspect " + aspect;
  }

  function showImage(image, aspectX, aspectY, format, name) {
    canvas.width = image.width;
    canvas.height = image.height;
    ctx.putImageData(image, 0, 0);
    shown = { image, aspectX, aspectY, format, name };
    canvas.hidden = false;
    $("hint").hidden = true;
    layout();
    for (const id of ["savePng", "saveKey", "saveAs"]) $(id).disabled = false;
  }

  function clearImage(message) {
    shown = null;
    canvas.hidden = true;
    canvas.width = canvas.height = 1;
    details.textContent = "";
    for (const id of ["savePng", "saveKey", "saveAs"]) $(id).disabled = true;
    say(message, true);
  }

  // The picture as the format library decodes it: the result code, and on 0
  // the pixels.
  function decodeWithLibrary(entry) {
    if (entry.tooBig) return { code: ResultFileTooBig };
    if (entry.unreadable) return { code: ResultMissing };
    const code = api.open(entry.path, Number($("palette").value), $("blend").checked ? 1 : 0);
    if (code !== 0) return { code };
    const w = api.width(), h = api.height();
    const bytes = new Uint8ClampedArray(lib.HEAPU8.buffer, api.rgba(), w * h * 4);
    return { code, image: new ImageData(new Uint8ClampedArray(bytes), w, h),
             aspectX: api.aspectX(), aspectY: api.aspectY() };
  }

  // The browser's own decoders, exactly as stored (no colour conversion).
  async function decodeWithBrowser(file) {
    try {
      const bitmap = await createImageBitmap(file, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
      const c = document.createElement("canvas");
      c.width = bitmap.width;
      c.height = bitmap.height;
      const g = c.getContext("2d", { willReadFrequently: true });
      g.drawImage(bitmap, 0, 0);
      bitmap.close();
      return g.getImageData(0, 0, c.width, c.height);
    } catch (e) {
      return null;
    }
  }

  async function openEntry(i) {
    if (i < 0 || i >= files.length) return;
    index = i;
    const entry = files[i];
    for (const [n, b] of Array.from(strip.children).entries()) b.classList.toggle("current", n === i);
    strip.children[i].scrollIntoView({ block: "nearest", inline: "nearest" });
    const started = openStarted || performance.now();
    openStarted = 0;
    const result = decodeWithLibrary(entry);
    const ext = extension(entry.name);
    if (result.code === 0) {
      const description = api.format(entry.path);
      showImage(result.image, result.aspectX, result.aspectY,
                (ext || "?") + " Image" + (description ? ": " + description : ""), entry.name);
    } else {
      const image = await decodeWithBrowser(entry.file);
      if (index !== i) return;  // stepped on meanwhile
      if (!image) {
        entry.failed = true;
        strip.children[i].classList.add("failed");
        clearImage(api.message(result.code, entry.name));
        canvas.dataset.shownMs = "";
        canvas.dataset.code = String(result.code);
        return;
      }
      showImage(image, 1, 1, (ext || "?") + " Image", entry.name);
    }
    say(entry.name + (files.length > 1 ? "  (" + (i + 1) + " of " + files.length + ")" : ""), false);
    canvas.dataset.code = "0";
    // Shown once the browser has painted it: the frame after the next.
    requestAnimationFrame(() => requestAnimationFrame(() => {
      if (index === i) canvas.dataset.shownMs = (performance.now() - started).toFixed(1);
    }));
  }

  function removeFolder(path) {
    if (!path) return;
    for (const name of lib.FS.readdir(path)) {
      if (name === "." || name === "..") continue;
      const inner = path + "/" + name;
      if (lib.FS.isDir(lib.FS.stat(inner).mode)) removeFolder(inner);
      else lib.FS.unlink(inner);
    }
    lib.FS.rmdir(path);
  }

  async function takeFiles(list) {
    if (!lib || !list.length) return;
    openStarted = performance.now();
    const drop = ++dropCount;
    // A file above the library's size cap is not copied: only the browser's
    // decoders may still take it, and otherwise it gets the cap's message.
    const tooBig = list.map((file) => file.size > api.sizeCap(file.name));
    const contents = await Promise.all(list.map((file, k) =>
      tooBig[k] ? null : file.arrayBuffer().then((b) => new Uint8Array(b), () => null)));
    if (drop !== dropCount) return;  // a newer drop came in meanwhile
    removeFolder(folder);
    folder = "/drop" + drop;
    lib.FS.mkdir(folder);
    files = [];
    strip.textContent = "";
    zoomChosen = false;
    for (const [k, file] of list.entries()) {
      // Two files of one name (dragged from two folders) each keep theirs.
      let path = folder + "/" + file.name;
      if (files.some((f) => f.path === path)) {
        lib.FS.mkdir(folder + "/" + k);
        path = folder + "/" + k + "/" + file.name;
      }
      if (contents[k]) lib.FS.writeFile(path, contents[k]);
      const entry = { name: file.name, path, file, tooBig: tooBig[k],
                      unreadable: !contents[k] && !tooBig[k], failed: false };
      const n = files.push(entry) - 1;
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = file.name;
      button.addEventListener("click", () => openEntry(n));
      strip.appendChild(button);
    }
    await openEntry(0);
  }

  // Downloads bytes (or a blob) under a name.
  function download(blob, name) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  // A canvas of the decoded pixels at their own size (neither stretched nor
  // zoomed), for the browser's encoders.
  function pictureCanvas() {
    const c = document.createElement("canvas");
    c.width = shown.image.width;
    c.height = shown.image.height;
    c.getContext("2d").putImageData(shown.image, 0, 0);
    return c;
  }

  // A picture with translucent pixels would lose colour on its way through
  // a canvas, which stores colour premultiplied by alpha: its PNG is put
  // together here from the decoded pixels (RGBA, 8 bits, rows unfiltered),
  // deflated by the browser's own zlib stream.
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    for (let k = 0; k < 8; k++) n = n & 1 ? 0xedb88320 ^ (n >>> 1) : n >>> 1;
    return n >>> 0;
  });
  function chunk(type, body) {
    const out = new Uint8Array(12 + body.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, body.length);
    for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(body, 8);
    let crc = 0xffffffff;
    for (let i = 4; i < 8 + body.length; i++) crc = crcTable[(crc ^ out[i]) & 0xff] ^ (crc >>> 8);
    view.setUint32(8 + body.length, (crc ^ 0xffffffff) >>> 0);
    return out;
  }
  async function exactPng(image) {
    const w = image.width, h = image.height, row = w * 4 + 1;
    const raw = new Uint8Array(row * h);
    for (let y = 0; y < h; y++) raw.set(image.data.subarray(y * w * 4, (y + 1) * w * 4), y * row + 1);
    const packed = await new Response(new Blob([raw]).stream()
      .pipeThrough(new CompressionStream("deflate"))).arrayBuffer();
    const header = new Uint8Array(13);
    new DataView(header.buffer).setUint32(0, w);
    new DataView(header.buffer).setUint32(4, h);
    header.set([8, 6, 0, 0, 0], 8);
    const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    return new Blob([signature, chunk("IHDR", header), chunk("IDAT", new Uint8Array(packed)),
                     chunk("IEND", new Uint8Array(0))], { type: "image/png" });
  }
  function translucent(image) {
    for (let i = 3; i < image.data.length; i += 4) if (image.data[i] !== 255) return true;
    return false;
  }

  function saveWithBrowser(type, ext, quality) {
    if (type === "image/png" && typeof CompressionStream === "function" && translucent(shown.image)) {
      const name = baseName(shown.name) + ".png";
      exactPng(shown.image).then((blob) => download(blob, name),
                                 () => say("The browser could not encode the picture as PNG", true));
      return;
    }
    pictureCanvas().toBlob((blob) => {
      if (blob) download(blob, baseName(shown.name) + "." + ext);
      else say("The browser could not encode the picture as " + ext.toUpperCase(), true);
    }, type, quality);
  }

  function saveWithLibrary(key) {
    const image = shown.image;
    const size = image.data.length;
    const input = lib._malloc(size);
    if (!input) { say("Not enough memory to save as " + key, true); return; }
    try {
      lib.HEAPU8.set(image.data, input);
      const n = api.encode(key, input, image.width, image.height);
      if (n < 0) { say(api.error(), true); return; }
      const bytes = new Uint8Array(lib.HEAPU8.buffer, api.encoded(), n).slice();
      download(new Blob([bytes], { type: "application/octet-stream" }),
               baseName(shown.name) + "." + key.toLowerCase());
    } finally {
      lib._free(input);
    }
  }

  function saveAs(key) {
    if (!shown) return;
    if (key === "PNG") saveWithBrowser("image/png", "png");
    else if (key === "JPG") saveWithBrowser("image/jpeg", "jpg", 0.95);
    else saveWithLibrary(key);
  }

  function fillChoices() {
    const palette = $("palette");
    api.palettes().split("\n").filter(Boolean).forEach((name, i) => palette.add(new Option(name, i)));
    const keys = $("saveKey");
    for (const line of api.saveKeys().split("\n")) {
      if (!line) continue;
      const [key, description, standard] = line.split("\t");
      // Of the standard formats the browser encodes PNG and JPEG, the
      // library BMP; GIF has no encoder here.
      if (standard && key !== "PNG" && key !== "JPG" && key !== "BMP") continue;
      keys.add(new Option(description, key));
    }
  }

  function wire() {
    $("files").addEventListener("change", (e) => {
      takeFiles(Array.from(e.target.files));
    });
    view.addEventListener("dragover", (e) => { e.preventDefault(); view.classList.add("dragging"); });
    view.addEventListener("dragleave", () => view.classList.remove("dragging"));
    view.addEventListener("drop", (e) => {
      e.preventDefault();
      view.classList.remove("dragging");
      takeFiles(Array.from(e.dataTransfer.files));
    });
    $("aspect").addEventListener("change", () => { zoomChosen = false; layout(); });
    $("palette").addEventListener("change", () => openEntry(index));
    $("blend").addEventListener("change", () => openEntry(index));
    $("zoomIn").addEventListener("click", () => setZoom(zoom + 1));
    $("zoomOut").addEventListener("click", () => setZoom(zoom - 1));
    $("savePng").addEventListener("click", () => saveAs("PNG"));
    $("saveAs").addEventListener("click", () => saveAs($("saveKey").value));
    window.addEventListener("resize", layout);
    document.addEventListener("keydown", (e) => {
      if (e.target instanceof HTMLSelectElement || e.altKey || e.ctrlKey || e.metaKey) return;
      if (e.key === "ArrowRight" || e.key === "ArrowDown") step(1);
      else if (e.key === "ArrowLeft" || e.key === "ArrowUp") step(-1);
      else if (e.key === "+" || e.key === "=") setZoom(zoom + 1);
      else if (e.key === "-") setZoom(zoom - 1);
      else return;
      e.preventDefault();
    });
  }

  function step(delta) {
    if (!files.length) return;
    openStarted = performance.now();
    openEntry((index + delta + files.length) % files.length);
  }

  function setZoom(z) {
    if (!shown) return;
    zoom = Math.max(1, Math.min(16, z));
    zoomChosen = true;
    layout();
  }

  wire();
  LumenoModule().then((module) => {
    lib = module;
    const fn = (name, ret, args) => module.cwrap(name, ret, args);
    api = {
      open: fn("lumeno_open", "number", ["string", "number", "number"]),
      width: fn("lumeno_width", "number", []),
      height: fn("lumeno_height", "number", []),
      aspectX: fn("lumeno_aspect_x", "number", []),
      aspectY: fn("lumeno_aspect_y", "number", []),
      rgba: fn("lumeno_rgba", "number", []),
      message: fn("lumeno_message", "string", ["number", "string"]),
      format: fn("lumeno_format", "string", ["string"]),
      palettes: fn("lumeno_c64_palettes", "string", []),
      saveKeys: fn("lumeno_save_keys", "string", []),
      encode: fn("lumeno_encode", "number", ["string", "number", "number", "number"]),
      encoded: fn("lumeno_encoded", "number", []),
      error: fn("lumeno_error", "string", []),
      sizeCap: fn("lumeno_size_cap", "number", ["string"]),
    };
    fillChoices();
    say("Ready: drop picture files or choose them with Open.", false);
    document.body.dataset.ready = "1";
    const pending = $("files").files;
    if (pending && pending.length) takeFiles(Array.from(pending));
  }, (error) => {
    say("The decoder could not be loaded: " + error + (location.protocol === "file:"
      ? ". This browser does not let a page opened from a file read the files beside it:" +
        " serve the folder (python3 -m http.server in it) and open the page from there." : ""), true);
  });
})();
