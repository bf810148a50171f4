#!/usr/bin/python3
"""The results page in a real browser: Debian's chromium through chromium-driver and selenium.

Usage: results_page_browser_test.py DizEZ fixtures-folder output-folder [window-test]

Makes the page from the three machine files of the fixtures folder, opens it from disk in a
headless chromium 1280 pixels wide, and checks: no script errors in the console, nothing loaded
but the page itself, the HTML-laden function name shown as text, a click on a header sorting
the rows by it (numbers as numbers), numbers right-aligned and nothing wider than the window;
the failed function in the table of those that did not pass and not in the ranking, a machine's
figures one line that a click opens, and the picture of speed across machines drawn. Then the
same at a phone's 400 pixels: the body does not scroll sideways (the tables and the picture
scroll in their own areas). The screenshots of the whole page are saved as results-page.png and
results-page-phone.png in the output folder.
With the window's test program, the page that the window saves after its scripted runs (one
machine, the same HTML-laden name) gets the same checks, its screenshots window-page.png and
window-page-phone.png.
Exit 0 when every check holds, 1 when one fails, 77 (a skip for ctest) when the browser, its
driver or selenium is not installed.
"""

import os
import shutil
import subprocess
import sys

SKIP = 77
WIDTH = 1280
PHONE_WIDTH = 400
# The window's test that saves its page, and where it is told to keep a copy.
WINDOW_PAGE_TEST = "MainFormSaveResultsTest.TheSavedPageIsThePageOfThisInvocationWithItsChart"
KEEP_WINDOW_PAGE = "ZENTAK_KEEP_WINDOW_PAGE"


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message)


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__)
        return 2
    program, fixtures, output = sys.argv[1:4]
    window_test = sys.argv[4] if len(sys.argv) == 5 else None
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
    except ImportError:
        print("SKIPPED: python3-selenium is not installed")
        return SKIP
    browser = shutil.which("chromium") or shutil.which("chromium-headless-shell")
    driver_path = shutil.which("chromedriver")
    if not browser or not driver_path:
        print("SKIPPED: chromium or chromium-driver is not installed")
        return SKIP

    os.makedirs(output, exist_ok=True)
    page = os.path.join(output, "results-page.html")
    files = [os.path.join(fixtures, name) for name in ("alpha.json", "beta.json", "gamma.json")]
    made = subprocess.run([program, "-rh", page] + files, capture_output=True, text=True)
    check(made.returncode == 0, "DizEZ -rh exits with 0 (stderr: %r)" % made.stderr)
    # Each page with the machine column whose totals a click sorts.
    pages = [(page, "M2", "results-page")]
    if window_test:
        window_page = os.path.join(output, "window-page.html")
        if os.path.exists(window_page):
            os.remove(window_page)
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", **{KEEP_WINDOW_PAGE: window_page})
        saved = subprocess.run([window_test, "--gtest_filter=" + WINDOW_PAGE_TEST], capture_output=True,
                               text=True, env=environment)
        made_page = saved.returncode == 0 and os.path.exists(window_page)
        check(made_page, "the window's test saves its page" + ("" if made_page else " (output: %r)" % saved.stdout[-2000:]))
        pages.append((window_page, "M1", "window-page"))

    options = webdriver.ChromeOptions()
    options.binary_location = browser
    # CI runs as root without a display: headless, and chromium's sandbox refuses root.
    options.add_argument("--headless=new")
    options.add_argument("--no-sandbox")
    options.add_argument("--disable-dev-shm-usage")
    options.add_argument("--disable-gpu")
    options.add_argument("--window-size=%d,900" % WIDTH)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    try:
        for page, machine_name, shot_name in pages:
            print("page: " + page)
            driver.set_window_size(WIDTH, 900)
            driver.get("file://" + os.path.abspath(page))
            width = driver.execute_script("return window.innerWidth")
            check(width == WIDTH, "the window is %d pixels wide (%d)" % (WIDTH, width))

            resources = driver.execute_script(
                "return performance.getEntriesByType('resource').map(function (e) { return e.name; })")
            check(resources == [], "the page loads nothing besides itself (%r)" % resources)

            names = [e.text for e in driver.find_elements(By.CSS_SELECTOR, "table.ranking td.name")]
            check("<script>alert(1)</script>" in names, "the HTML-laden function name shows as text")
            check(driver.execute_script("return document.querySelectorAll('td script').length") == 0,
                  "the function name made no script element")

            def column(table, index):
                script = ("return Array.prototype.map.call(arguments[0].tBodies[0].rows,"
                          " function (r) { return r.cells[arguments[1]].getAttribute('data-sort'); })")
                return driver.execute_script(script.replace("arguments[1]", str(index)), table)

            def numbers(values):
                return [float(v) for v in values if v not in (None, "")]

            ranking = driver.find_elements(By.CSS_SELECTOR, "table.ranking")[0]
            heads = ranking.find_elements(By.CSS_SELECTOR, "thead th")
            speed = [h.text for h in heads].index("Speed")
            heads[speed].click()
            values = column(ranking, speed)
            check(numbers(values) == sorted(numbers(values)) and len(numbers(values)) >= 3,
                  "a click on Speed sorts the ranking ascending: %r" % values)
            heads[speed].click()
            values = column(ranking, speed)
            check(numbers(values) == sorted(numbers(values), reverse=True),
                  "a second click sorts it descending: %r" % values)

            # The totals 50, 100, 200, 400 sort differently as texts: numbers must sort as numbers.
            matrix = driver.find_elements(By.CSS_SELECTOR, "table.matrix")[0]
            heads = matrix.find_elements(By.CSS_SELECTOR, "thead th")
            machine = [h.text for h in heads].index(machine_name)
            heads[machine].click()
            values = column(matrix, machine)
            check(numbers(values) == sorted(numbers(values)) and len(set(numbers(values))) >= 3,
                  "a click on %s sorts the machine's totals as numbers: %r" % (machine_name, values))
            first = matrix.find_elements(By.CSS_SELECTOR, "tbody tr")[0]
            check("fastest" in first.find_elements(By.CSS_SELECTOR, "td")[machine].get_attribute("class"),
                  "the fastest on %s comes first and is marked" % machine_name)

            aligned = driver.execute_script(
                "return Array.prototype.every.call(document.querySelectorAll('td.num'),"
                " function (c) { return getComputedStyle(c).textAlign === 'right'; })")
            check(aligned, "every number cell is right-aligned")
            widest = driver.execute_script("return document.documentElement.scrollWidth")
            check(widest <= WIDTH, "nothing is wider than the window (%d pixels)" % widest)
            overlapping = driver.execute_script(
                "var rows = document.querySelectorAll('tr'), bad = 0;"
                "Array.prototype.forEach.call(rows, function (row) {"
                "  var cells = row.cells;"
                "  for (var i = 1; i < cells.length; ++i)"
                "    if (cells[i].getBoundingClientRect().left < cells[i - 1].getBoundingClientRect().right - 1) ++bad;"
                "}); return bad;")
            check(overlapping == 0, "no cell overlaps its neighbour")
            charts = driver.execute_script("return document.querySelectorAll('div.chart svg').length")
            check(charts > 0 or "no charts" in driver.page_source,
                  "the charts are inline SVG, or the page says it has none (%d charts)" % charts)

            ranked = [e.text for e in driver.find_elements(By.CSS_SELECTOR, "table.ranking td.name")]
            failed = [e.text for e in driver.find_elements(By.CSS_SELECTOR, "table.failures td.name")]
            check(not set(failed) & set(ranked),
                  "no function both in a ranking and among those that did not pass: %r" % failed)
            if machine_name == "M2":
                check("ValLong_MSQ_Flaky" in failed, "the function that failed on M2 did not pass")
            pictures = driver.find_elements(By.CSS_SELECTOR, "div.speed svg")
            check(len(pictures) > 0 and all(p.size["width"] > 0 and p.size["height"] > 0 for p in pictures),
                  "the picture of speed across machines is drawn (%d)" % len(pictures))
            lines = driver.find_elements(By.CSS_SELECTOR, "td.permachine details")
            if lines:
                summary = lines[0].find_element(By.TAG_NAME, "summary")
                one_line = summary.size["height"] < 24
                summary.click()
                opened = lines[0].get_attribute("open") is not None
                summary.click()
                check(one_line and opened, "a machine's figures are one line that a click opens")

            errors = [entry for entry in driver.get_log("browser") if entry.get("level") == "SEVERE"]
            check(errors == [], "no script errors in the console: %r" % errors)

            def screenshot(width, name):
                driver.set_window_size(width, 900)
                height = driver.execute_script("return document.documentElement.scrollHeight")
                driver.set_window_size(width, height + 200)
                driver.execute_script("window.scrollTo(0, 0)")
                shot = os.path.join(output, name)
                check(driver.save_screenshot(shot), "screenshot saved as " + shot)

            screenshot(WIDTH, shot_name + ".png")

            # A phone: the body does not scroll sideways; the tables do, in their own areas.
            driver.set_window_size(PHONE_WIDTH, 900)
            driver.get("file://" + os.path.abspath(page))
            width = driver.execute_script("return window.innerWidth")
            check(width == PHONE_WIDTH, "the window is %d pixels wide (%d)" % (PHONE_WIDTH, width))
            widest = driver.execute_script("return document.documentElement.scrollWidth")
            check(widest <= PHONE_WIDTH, "at %d pixels the body does not scroll sideways (%d)" % (PHONE_WIDTH, widest))
            sticking_out = driver.execute_script(
                "return Array.prototype.filter.call(document.body.querySelectorAll('*'), function (e) {"
                "  if (e.closest('div.wide')) return false;"
                "  return e.getBoundingClientRect().right > window.innerWidth + 1;"
                "}).map(function (e) { return e.tagName + '.' + e.className; });")
            check(sticking_out == [], "nothing outside the tables' scroll areas reaches past the edge: %r"
                  % sticking_out[:5])
            # The picture keeps a width whose text can be read, in a scroll area of its own.
            area = driver.find_elements(By.CSS_SELECTOR, "div.speed")[0]
            picture = area.find_element(By.TAG_NAME, "svg")
            check(area.size["width"] <= PHONE_WIDTH and picture.size["width"] >= 560,
                  "the picture is readable in its own scroll area (%d of %d pixels shown)"
                  % (area.size["width"], picture.size["width"]))
            screenshot(PHONE_WIDTH, shot_name + "-phone.png")
    finally:
        driver.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main())
