#!/usr/bin/python3
"""The web page in a real browser: headless Chromium, driven through
chromedriver, loads web/dist from a local static server; pictures given to
the page's file input must show the pixels that lumeno-cli decodes, a broken
file the program's message for its result code, and "Save as PNG" must
download those same pixels. Leaves a screenshot of the page showing a C64
picture and the measurements (module size, drop-to-shown time) in --out.

  web_page_test.py --dist DIR --cli LUMENO_CLI --samples DIR --out DIR

Exits 77 (skipped) when Chromium, chromedriver or selenium is missing,
outside CI; in CI that is a failure.
"""

import argparse
import base64
import functools
import gzip
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def missing(what):
    print(f"web page test: {what} is not installed (scripts/install-deps.sh --tests installs it)")
    sys.exit(1 if os.environ.get("CI") == "true" else SKIP)


try:
    from PIL import Image
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError as e:
    missing(f"a Python module ({e.name})")

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)
    return ok


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def serve(folder):
    """A static server of folder on a free port of 127.0.0.1."""
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(profile, downloads, *extra):
    options = Options()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1280,900",
                 f"--user-data-dir={profile}", *extra):
        options.add_argument(flag)
    # Chromium's sandbox refuses to start as root; only then is it turned off.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


def cli(args, *rest):
    return subprocess.run([args.cli, *rest], capture_output=True, text=True)


def cli_pixels(args, picture, work):
    """lumeno-cli's decoding of picture: (width, height, RGBA bytes)."""
    png = os.path.join(work, os.path.basename(picture) + ".expected.png")
    r = cli(args, "convert", picture, png)
    if r.returncode != 0:
        raise RuntimeError(f"lumeno-cli convert {picture}: {r.stderr}")
    return rgba_of(png)


def rgba_of(path):
    with Image.open(path) as im:
        im = im.convert("RGBA")
        return im.width, im.height, im.tobytes()


def give_files(driver, paths):
    """Hands the files to the page's file input, as a user choosing them."""
    driver.execute_script("const c = document.getElementById('picture');"
                          "c.dataset.code = ''; c.dataset.shownMs = '';"
                          "document.getElementById('files').value = '';")
    driver.find_element(By.ID, "files").send_keys("\n".join(paths))
    wait_shown(driver)


def wait_shown(driver):
    WebDriverWait(driver, 20).until(lambda d: d.execute_script(
        "const c = document.getElementById('picture');"
        "return c.dataset.code !== '' && (c.dataset.code !== '0' || c.dataset.shownMs !== '');"))


def canvas_pixels(driver):
    w, h, data = driver.execute_script("""
        const c = document.getElementById('picture');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        return [c.width, c.height, btoa(s)];""")
    return w, h, base64.b64decode(data)


def same_pixels(a, b):
    if a[:2] != b[:2]:
        return f"size {a[0]}x{a[1]} against {b[0]}x{b[1]}"
    if a[2] != b[2]:
        diff = sum(1 for i in range(0, len(a[2]), 4) if a[2][i:i + 4] != b[2][i:i + 4])
        return f"{diff} pixels differ"
    return ""


def wait_download(folder, name, timeout=20):
    path = os.path.join(folder, name)
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path) and not any(f.endswith(".crdownload") for f in os.listdir(folder)):
            return path
        time.sleep(0.05)
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dist", required=True)
    ap.add_argument("--cli", required=True)
    ap.add_argument("--samples", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    args.samples, args.cli = os.path.abspath(args.samples), os.path.abspath(args.cli)
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            missing(program)

    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    work, downloads = os.path.join(out, "files"), os.path.join(out, "downloads")
    os.makedirs(work)
    os.makedirs(downloads)

    # The three pictures: Degas and IFF from the samples, a Koala made from
    # the sample PNG by lumeno-cli's own Koala writer; two that do not open.
    koala = os.path.join(work, "sunset.koa")
    r = cli(args, "convert", os.path.join(args.samples, "sunset.png"), koala)
    if r.returncode != 0:
        raise RuntimeError("lumeno-cli could not write the Koala picture: " + r.stderr)
    pictures = [koala, os.path.join(args.samples, "sunset.pi1"), os.path.join(args.samples, "sunset.iff")]
    broken = os.path.join(work, "broken.koa")
    with open(broken, "wb") as f:
        f.write(bytes(range(200)))
    unknown = os.path.join(work, "notes.xyz")
    with open(unknown, "wb") as f:
        f.write(b"not a picture\n")
    huge = os.path.join(work, "huge.koa")  # above the readers' 15 MiB cap
    with open(huge, "wb") as f:
        f.truncate(0xF00000 + 1)

    wasm = os.path.join(args.dist, "lumeno.wasm")
    with open(wasm, "rb") as f:
        wasm_gzip = len(gzip.compress(f.read(), 9))
    check(wasm_gzip <= 2 << 20, f"lumeno.wasm is {wasm_gzip} bytes gzip-compressed (at most 2 MiB)")

    server = serve(os.path.abspath(args.dist))
    profile = tempfile.mkdtemp(prefix="lumeno-web-profile-")
    driver = start_browser(profile, downloads)
    timings = {}
    try:
        driver.get(f"http://127.0.0.1:{server.server_port}/index.html")
        WebDriverWait(driver, 30).until(lambda d: d.execute_script("return document.body.dataset.ready === '1'"))
        check(True, "the page loads and its module starts")

        for picture in pictures:
            name = os.path.basename(picture)
            expected = cli_pixels(args, picture, work)
            give_files(driver, [picture])
            code = driver.find_element(By.ID, "picture").get_attribute("data-code")
            if not check(code == "0", f"{name} opens (result {code})"):
                continue
            timings[name] = float(driver.find_element(By.ID, "picture").get_attribute("data-shown-ms"))
            problem = same_pixels(canvas_pixels(driver), expected)
            check(not problem, f"{name}: canvas pixels equal lumeno-cli's decoding {problem}")
            details = driver.find_element(By.ID, "details").text
            check(f"{expected[0]}x{expected[1]}" in details and name.rsplit('.', 1)[1].upper() in details,
                  f"{name}: format and size shown ({details})")

        # PNG and GIF, which the browser decodes: the pixels of lumeno-cli's
        # libpng and giflib.
        for name in ("sunset.png", "sunset.gif"):
            picture = os.path.join(args.samples, name)
            give_files(driver, [picture])
            problem = same_pixels(canvas_pixels(driver), cli_pixels(args, picture, work))
            check(not problem, f"{name}, decoded by the browser, equals lumeno-cli's decoding {problem}")

        # A gzip-packed phone picture: zlib inside the module inflates it.
        phone = os.path.join(work, "phone.ngf")
        body = (b"NGF\x02\x00" + bytes(24495 - 5) + bytes((i * 37) & 0xFF for i in range(768))
                + bytes(((x // 40) ^ (x % 640 // 16)) & 0xFF for x in range(640 * 480)))
        with open(phone, "wb") as f:
            f.write(gzip.compress(body, 6))
        give_files(driver, [phone])
        problem = same_pixels(canvas_pixels(driver), cli_pixels(args, phone, work))
        check(not problem, f"phone.ngf (gzip) shows lumeno-cli's pixels {problem}")

        # A picture and its palette file dropped together: the reader finds
        # the palette beside the picture, as on disk.
        msx = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data", "golden", "msx")
        pair = [os.path.normpath(os.path.join(msx, n)) for n in ("img001.sh5", "img001.pl5")]
        give_files(driver, pair)
        problem = same_pixels(canvas_pixels(driver), cli_pixels(args, pair[0], work))
        check(not problem, f"img001.sh5 with its palette file img001.pl5 shows lumeno-cli's pixels {problem}")

        # Degas medium resolution: pixels twice as tall as wide, drawn so
        # when "Pixel aspect" is on and square when it is off.
        medium = os.path.join(work, "stripes.pi2")
        with open(medium, "wb") as f:
            f.write(bytes([0, 1]) + bytes([0x00, 0x00, 0x07, 0x00, 0x00, 0x70, 0x07, 0x77]) + bytes(24)
                    + bytes((x * 7 + (x >> 8)) & 0xFF for x in range(32000)))
        give_files(driver, [medium])
        problem = same_pixels(canvas_pixels(driver), cli_pixels(args, medium, work))
        check(not problem, f"stripes.pi2 shows lumeno-cli's pixels {problem}")
        check("pixel aspect 1:2" in driver.find_element(By.ID, "details").text, "stripes.pi2: pixel aspect 1:2 shown")
        shape = "const c = document.getElementById('picture'); return parseFloat(c.style.height) / parseFloat(c.style.width);"
        square = driver.execute_script(shape)
        driver.find_element(By.ID, "aspect").click()
        tall = driver.execute_script(shape)
        driver.find_element(By.ID, "aspect").click()
        check(abs(square - 200 / 640) < 0.01 and abs(tall - 400 / 640) < 0.01,
              f"stripes.pi2 drawn {square:.3f} high for 1 wide, {tall:.3f} with its pixel aspect")

        # A file dropped on the view (a drop event carrying the file, as the
        # browser makes it for a file dragged from the desktop).
        with open(pictures[0], "rb") as f:
            payload = base64.b64encode(f.read()).decode()
        driver.execute_script("""
            const c = document.getElementById('picture');
            c.dataset.code = ''; c.dataset.shownMs = '';
            const bytes = Uint8Array.from(atob(arguments[0]), (ch) => ch.charCodeAt(0));
            const drop = new DataTransfer();
            drop.items.add(new File([bytes], arguments[1]));
            document.getElementById('view').dispatchEvent(
                new DragEvent('drop', {dataTransfer: drop, bubbles: true, cancelable: true}));""",
                              payload, "dropped.koa")
        wait_shown(driver)
        timings["dropped.koa"] = float(driver.find_element(By.ID, "picture").get_attribute("data-shown-ms"))
        problem = same_pixels(canvas_pixels(driver), cli_pixels(args, pictures[0], work))
        check(not problem, f"a dropped Koala file shows lumeno-cli's pixels {problem}")

        # The broken files: the message of the result code lumeno-cli exits with.
        # TIFF: read by libtiff in the programs, by nothing in the page.
        tiff = os.path.join(work, "sunset.tif")
        with Image.open(os.path.join(args.samples, "sunset.png")) as im:
            im.save(tiff)
        give_files(driver, [tiff])
        status = driver.find_element(By.ID, "status").text
        check(status == 'Image "sunset.tif" is in unsupported format', f"sunset.tif: \"{status}\"")

        for bad in (broken, unknown, huge):
            name = os.path.basename(bad)
            told = json.loads(cli(args, "info", "--json", bad).stdout)
            give_files(driver, [bad])
            shown_code = driver.find_element(By.ID, "picture").get_attribute("data-code")
            status = driver.find_element(By.ID, "status").text
            check(told["code"] != 0 and shown_code == str(told["code"]),
                  f"{name}: result {shown_code}, lumeno-cli's {told['code']}")
            check(status == told["message"], f"{name}: the message \"{status}\" (lumeno-cli: \"{told['message']}\")")

        # Several files at once: a strip, stepped through by the arrow keys.
        give_files(driver, pictures)
        buttons = driver.find_elements(By.CSS_SELECTOR, "#strip button")
        check(len(buttons) == 3, f"three files make a strip of {len(buttons)}")
        shown_order = []
        for _ in range(3):
            shown_order.append(driver.execute_script(
                "return document.querySelector('#strip button.current').textContent"))
            driver.execute_script("document.getElementById('picture').dataset.shownMs = ''")
            driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ARROW_RIGHT)
            wait_shown(driver)
        check(shown_order == [os.path.basename(p) for p in pictures],
              f"the right arrow steps through the strip: {shown_order}")
        check(same_pixels(canvas_pixels(driver), cli_pixels(args, pictures[0], work)) == "",
              "after the last file the first is shown again")

        # Another C64 palette decodes the Koala picture anew in its colours;
        # back on the default, the pixels are lumeno-cli's again.
        expected = cli_pixels(args, pictures[0], work)
        for palette, differs in (("1", True), ("0", False)):
            driver.execute_script("const s = document.getElementById('palette'); s.value = arguments[0];"
                                  "document.getElementById('picture').dataset.shownMs = '';"
                                  "s.dispatchEvent(new Event('change'));", palette)
            wait_shown(driver)
            now = canvas_pixels(driver)
            check(now[:2] == expected[:2] and (now[2] != expected[2]) == differs,
                  f"C64 palette {palette}: pixels {'differ from' if differs else 'equal'} the default's")

        # "Save as PNG" through the browser's encoder: the same pixels.
        driver.find_element(By.ID, "savePng").click()
        saved = wait_download(downloads, "sunset.png")
        if check(saved is not None, "Save as PNG downloads sunset.png"):
            problem = same_pixels(rgba_of(saved), cli_pixels(args, pictures[0], work))
            check(not problem, f"the saved PNG holds the decoded pixels {problem}")

        # A picture with translucent pixels (a Targa with alpha): saved as
        # PNG with its colours and alpha exactly as decoded.
        glass = os.path.join(work, "glass.tga")
        Image.frombytes("RGBA", (64, 48), bytes(
            v for y in range(48) for x in range(64) for v in (x * 4, y * 5, (x * y) & 0xFF, (x * 4 + y) & 0xFF)
        )).save(glass)
        give_files(driver, [glass])
        driver.find_element(By.ID, "savePng").click()
        saved = wait_download(downloads, "glass.png")
        if check(saved is not None, "Save as PNG downloads glass.png"):
            problem = same_pixels(rgba_of(saved), cli_pixels(args, glass, work))
            check(not problem, f"the saved PNG keeps the translucent pixels as decoded {problem}")
        give_files(driver, [pictures[0]])

        # A format of the write table through the library's writer: byte for
        # byte the Koala file that lumeno-cli writes from the shown pixels.
        driver.execute_script("document.getElementById('saveKey').value = 'KOA'")
        driver.find_element(By.ID, "saveAs").click()
        saved = wait_download(downloads, "sunset.koa")
        if check(saved is not None, "Save as KOA downloads sunset.koa"):
            native = os.path.join(work, "native.koa")
            cli(args, "convert", os.path.join(work, "sunset.koa.expected.png"), native)
            with open(saved, "rb") as a, open(native, "rb") as b:
                check(a.read() == b.read(), "the saved Koala file equals lumeno-cli's from the same pixels")

        # The page as a user sees it, with the C64 picture shown, pixel aspect on.
        driver.find_element(By.ID, "aspect").click()
        time.sleep(0.2)
        shot = os.path.join(out, "web-page.png")
        driver.save_screenshot(shot)
        check(os.path.getsize(shot) > 0, f"screenshot {shot}")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)

    # From the folder itself (file://), where the browser lets a page read
    # the files beside it: Chromium does when told to.
    profile = tempfile.mkdtemp(prefix="lumeno-web-profile-")
    driver = start_browser(profile, downloads, "--allow-file-access-from-files")
    try:
        driver.get("file://" + os.path.join(os.path.abspath(args.dist), "index.html"))
        WebDriverWait(driver, 30).until(lambda d: d.execute_script("return document.body.dataset.ready === '1'"))
        give_files(driver, [pictures[1]])
        problem = same_pixels(canvas_pixels(driver), cli_pixels(args, pictures[1], work))
        check(not problem, f"from file:// the page shows {os.path.basename(pictures[1])} {problem}")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)

    lines = [f"lumeno.wasm gzip: {wasm_gzip} bytes"]
    lines += [f"drop to shown, {name}: {ms:.1f} ms" for name, ms in timings.items()]
    with open(os.path.join(out, "measurements.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    passed = "passed" if not failures else "FAILED: " + "; ".join(failures)
    print(f"web page test {passed}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
