"""The module tolvane against tolvane-batch: the same numbers to the last bit
on real records, bad arrays refused without harm, runs from threads."""
import csv
import json
import os
import pickle
import subprocess
import threading

import numpy as np
import pytest

import tolvane

SHARED = os.environ.get("TOLVANE_SHARED_DATA", "")
BATCH = os.environ.get("TOLVANE_BATCH", "")
MOPEX = os.path.join(SHARED, "catchments")
TABLE = dict(date_columns="1,2,3", rain_column=4, runoff_column=6, pet_column=5)
PERIOD = dict(start="1980-01-01", end="1981-12-31")


def mopex(name):
    path = os.path.join(MOPEX, name + ".csv")
    if not os.path.exists(path):
        pytest.skip("shared data absent: " + path)
    return path


def batch(*args):
    if not os.path.exists(BATCH):
        pytest.skip("tolvane-batch absent: " + BATCH)
    done = subprocess.run([BATCH, *map(str, args)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


def options(pet=True):
    """The table options of the command line for TABLE and PERIOD."""
    given = {**TABLE, "from": PERIOD["start"], "to": PERIOD["end"]}
    if not pet:
        del given["pet_column"]
    return [word for key, value in given.items() for word in ("--" + key.replace("_", "-"), value)]


def read_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    return {k: np.array([float(r[k]) if r[k] else np.nan for r in rows]) for k in rows[0]
            if k != "date"}


@pytest.fixture(scope="module")
def record():
    return tolvane.read_table(mopex("mopex_25"), **TABLE, **PERIOD)


def test_read_table_takes_the_columns_and_dates(record):
    raw = np.loadtxt(mopex("mopex_25"), delimiter=",")
    first = np.flatnonzero((raw[:, 0] == 1980) & (raw[:, 1] == 1) & (raw[:, 2] == 1))[0]
    assert record["date"][0] == np.datetime64("1980-01-01")
    assert record["date"][-1] == np.datetime64("1981-12-31")
    assert len(record["time"]) == 731 and record["time"][-1] == 731
    for key, column in (("rain", 3), ("pet", 4), ("runoff", 5)):
        assert np.array_equal(record[key], raw[first:first + 731, column])


@pytest.mark.parametrize("case", [
    dict(name="plain", record="mopex_25", objective="kge", slow_path=False, pet=False),
    dict(name="slow path and PET", record="mopex_262", objective="nse", slow_path=True, pet=True),
], ids=lambda c: c["name"])
def test_calibrate_and_simulate_give_the_batch_tools_numbers(case, tmp_path):
    path = mopex(case["record"])
    model_path, table_path = tmp_path / "m.json", tmp_path / "t.csv"
    extra = ["--slow-path"] if case["slow_path"] else []
    words = options(case["pet"])
    batch("calibrate", path, *words, "--objective", case["objective"], "--warm-up", 365,
          "-o", model_path, *extra)
    data = tolvane.read_table(path, **TABLE, **PERIOD)
    pet = data["pet"] if case["pet"] else None
    model, fit = tolvane.calibrate(data["rain"], data["runoff"], pet, objective=case["objective"],
                                   slow_path=case["slow_path"], warm_up=365)
    written = json.loads(model_path.read_text())
    for key in ("max_storage", "initial_storage", "max_escape", "reservoirs", "alpha",
                "base_share", "base_alpha", "pet_mean"):
        assert getattr(model, key) == written.get(key), key
    assert fit == written["criteria"]

    batch("validate", model_path, path, *words, "--warm-up", 365, "--table", table_path)
    table = read_csv(table_path)
    loaded = tolvane.Model.load(str(model_path))
    assert loaded.to_json() == model_path.read_text()
    sim = loaded.simulate(data["rain"], pet, runoff=data["runoff"], warm_up=365)
    for key in ("recharge", "measured") + (("quick", "slow") if case["slow_path"] else ()):
        assert np.array_equal(sim[key], table[key]), key
    assert np.array_equal(sim["runoff"], table["calculated"])
    assert sim["criteria"] == fit
    assert tolvane.criteria(sim["runoff"], data["runoff"], 365) == {**fit, "points": 366}
    # The cheap run and a run from the first runoff alone: the same bits.
    forcing = tolvane.Forcing(data["rain"], pet, runoff=data["runoff"])
    assert np.array_equal(tolvane.run(loaded, forcing), sim["runoff"])
    alone = loaded.simulate(data["rain"], pet, initial_runoff=data["runoff"][0])
    assert np.array_equal(alone["runoff"], sim["runoff"])


def test_uncertainty_gives_the_batch_tools_samples_and_bands(record, tmp_path):
    path = mopex("mopex_25")
    batch("uncertainty", path, "--method", "glue", *options(pet=False), "--samples", 300, "--seed", 7,
          "--warm-up", 100, "-o", tmp_path / "u")
    got = tolvane.uncertainty(record["rain"], record["runoff"], method="glue", samples=300, seed=7,
                              warm_up=100)
    samples, bands = read_csv(tmp_path / "u_samples.csv"), read_csv(tmp_path / "u_bands.csv")
    for key in ("max_storage", "initial_storage", "max_escape", "alpha", "nse", "kge", "weight"):
        assert np.array_equal(got["samples"][key], samples[key], equal_nan=True), key
    assert np.array_equal(got["samples"]["behavioural"], samples["behavioural"] == 1)
    for key in ("best", "q05", "q50", "q95"):
        assert np.array_equal(got["bands"][key], bands[key]), key


def test_criteria_leave_out_missing_values(record):
    sim = tolvane.Model(100, 50, 1, 2, 0.3).simulate(record["rain"], runoff=record["runoff"])
    gapped = record["runoff"].copy()
    gapped[[3, 40, 41]] = np.nan
    keep = ~np.isnan(gapped)
    got = tolvane.criteria(sim["runoff"], gapped)
    assert got == tolvane.criteria(sim["runoff"][keep], record["runoff"][keep])
    assert got["points"] == 728 and tolvane.criteria(sim["runoff"], record["runoff"]) == \
        {**sim["criteria"], "points": 731}


@pytest.mark.parametrize("call, argument", [
    (lambda m, r: m.simulate(r[:-1], runoff=r), "runoff"),
    (lambda m, r: m.simulate(np.where(np.arange(len(r)) == 5, np.nan, r)), "rain"),
    (lambda m, r: m.simulate(["a"] * len(r)), "rain"),
    (lambda m, r: m.simulate(np.ones((2, 3))), "rain"),
    (lambda m, r: m.simulate(None), "rain"),
    (lambda m, r: m.simulate(r, temperature=r), "temperature"),
    (lambda m, r: tolvane.Model(-5, 1, 1, 2, 0.3).simulate(r), "max_storage"),
    (lambda m, r: tolvane.Model(5, 1, 1, 7, 0.3).simulate(r), "reservoirs"),
    (lambda m, r: tolvane.run([100, 50, 1, 2.5, 0.3], tolvane.Forcing(r)), "params"),
    (lambda m, r: tolvane.run([np.nan, 50, 1, 2, 0.3], tolvane.Forcing(r)), "max_storage"),
    (lambda m, r: tolvane.run(m, tolvane.Forcing(r), out=np.zeros(3)), "out"),
    (lambda m, r: tolvane.Forcing(r, time=r[::-1].cumsum()[::-1]), "time"),
    (lambda m, r: tolvane.calibrate(r, r, snow=True), "temperature"),
    (lambda m, r: tolvane.calibrate(r, r, objective="rmse"), "objective"),
    (lambda m, r: tolvane.calibrate(r, -r), "runoff"),
    (lambda m, r: tolvane.criteria(r, r[:-2]), "measured"),
    (lambda m, r: m.simulate(r, runoff=np.ones(len(r))), "runoff"),
    (lambda m, r: tolvane.calibrate(r, r + 1, warm_up=39), "warm_up"),
    (lambda m, r: tolvane.Model.from_json("{}"), "text"),
    (lambda m, r: tolvane.uncertainty(r, r + 1, method="mcmc"), "method"),
    (lambda m, r: tolvane.read_table("x.csv", runoff_column=6), "rain_column"),
], ids=lambda x: x if isinstance(x, str) else "")
def test_bad_arguments_are_value_errors_naming_them(call, argument):
    rain = np.linspace(0, 5, 40)
    with pytest.raises(ValueError, match="^" + argument + ": "):
        call(tolvane.Model(100, 50, 1, 2, 0.3), rain)


def test_runs_from_two_threads_give_the_serial_numbers(record):
    forcing = tolvane.Forcing(record["rain"], record["pet"], runoff=record["runoff"])
    params = [[50 + k, 20 + k % 30, 0.1 * (k % 20), 1 + k % 5, 0.05 + 0.01 * k] for k in range(200)]
    serial = [tolvane.run(p, forcing) for p in params]
    results = [[None] * len(params) for _ in range(2)]

    def work(slot):
        for k, p in enumerate(params):
            results[slot][k] = tolvane.run(p, forcing)

    threads = [threading.Thread(target=work, args=(slot,)) for slot in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for mine in results:
        assert all(np.array_equal(a, b) for a, b in zip(mine, serial))


def test_model_attributes_are_the_model_files_keys():
    model = tolvane.Model(80, 0, 1.5, 3, 0.2)
    model.base_share, model.base_alpha, model.pet_mean = 0.3, 0.01, 2.5
    text = json.loads(model.to_json())
    assert {k: text[k] for k in ("max_storage", "initial_storage", "max_escape", "reservoirs",
                                 "alpha", "base_share", "base_alpha", "pet_mean")} == \
        {"max_storage": 80, "initial_storage": 0, "max_escape": 1.5, "reservoirs": 3,
         "alpha": 0.2, "base_share": 0.3, "base_alpha": 0.01, "pet_mean": 2.5}
    assert tolvane.Model.from_json(model.to_json()) == model == pickle.loads(pickle.dumps(model))
    model.base_share = None
    assert model.base_alpha is None and "base_share" not in model.to_json()
    with pytest.raises(ValueError, match="^reservoirs: "):
        model.reservoirs = 6


def test_run_takes_the_slow_path_and_evaporation_as_simulate_does(record):
    rain, pet, runoff = record["rain"], record["pet"], record["runoff"]
    forcing = tolvane.Forcing(rain, pet, runoff=runoff)
    model = tolvane.Model(150, 0, 2, 2, 0.3, base_share=0.4, base_alpha=0.02,
                          pet_mean=forcing.pet_mean)
    sim = model.simulate(rain, pet, runoff=runoff)
    assert np.array_equal(sim["runoff"], sim["quick"] + sim["slow"])
    assert np.array_equal(tolvane.run([150, 0, 2, 2, 0.3, 0.4, 0.02], forcing), sim["runoff"])
    assert not np.array_equal(tolvane.run([150, 0, 2, 2, 0.3], forcing), sim["runoff"])


def test_a_progress_that_raises_stops_the_search(record):
    seen = []

    def stop(done, planned, best):
        seen.append((done, planned))
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        tolvane.calibrate(record["rain"], record["runoff"], progress=stop)
    assert len(seen) == 1 and 0 < seen[0][0] <= seen[0][1]


@pytest.mark.parametrize("given, argument", [
    (dict(time_column=1), "time_column"),
    (dict(time_unit="week"), "time_unit"),
    (dict(start="1980-02-30"), "start"),
    (dict(rows=0), "rows"),
])
def test_table_options_are_checked_as_the_command_line_checks_them(given, argument):
    with pytest.raises(ValueError, match="^" + argument + ": "):
        tolvane.read_table(mopex("mopex_25"), **{**TABLE, **given})
