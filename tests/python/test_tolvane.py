"""The module tolvane against tolvane-batch: the same numbers to the last bit
on real records, bad arrays refused without harm, runs from threads."""
import csv
import datetime
import json
import os
import pathlib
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
    (lambda m, r: tolvane.calibrate(r, r, elevation_bands=3, elevation_range=(1, 2)), "elevation_bands"),
    (lambda m, r: tolvane.calibrate(r, r, r, r, snow=True, elevation_bands=3, hypsometry=[900, 800]),
     "hypsometry"),
    (lambda m, r: m.__setattr__("snow", dict(factor=3, weight=0.5, yearly_snowfall=80,
                                             bands=dict(elevations=[500], yearly_snowfall=[]))), "snow"),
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


def test_a_period_beyond_the_file_is_refused_as_the_command_line_refuses_it():
    with pytest.raises(ValueError, match="before --to 2099-12-31: the period asked is not all in"):
        tolvane.read_table(mopex("mopex_25"), **TABLE, start="1990-01-01", end="2099-12-31")


@pytest.mark.parametrize("given, argument", [
    (dict(time_column=1), "time_column"),
    (dict(time_unit="week"), "time_unit"),
    (dict(start="1980-02-30"), "start"),
    (dict(rows=0), "rows"),
])
def test_table_options_are_checked_as_the_command_line_checks_them(given, argument):
    with pytest.raises(ValueError, match="^" + argument + ": "):
        tolvane.read_table(mopex("mopex_25"), **{**TABLE, **given})


AIRGR = dict(date_column=1, rain_column=2, pet_column=3, runoff_column=4)


def airgr(name):
    path = os.path.join(SHARED, "airgr", name + ".csv")
    if not os.path.exists(path):
        pytest.skip("shared data absent: " + path)
    return path


def words(**given):
    names = {"start": "--from", "end": "--to"}
    return [w for k, v in given.items() for w in (names.get(k, "--" + k.replace("_", "-")), v)]


STATE_KEYS = ("store_content", "store_deficit", "slow", "snow_pack", "snow_thermal", "reservoirs")


@pytest.mark.parametrize("case", [
    dict(name="snow pack", record="L0123002", table=dict(temperature_column=5), snow=True),
    dict(name="snow pack in bands", record="L0123002", table=dict(temperature_column=5), snow=True,
         bands=5),
    dict(name="runoff with gaps", record="L0123001", table={}, snow=False),
], ids=lambda c: c["name"])
def test_a_fit_goes_on_from_its_state_as_the_batch_tool_does(case, tmp_path):
    """Calibrate on 1995-98, then simulate 1999 from the state the fit ended
    with: the model file, the simulated table and the end state of the
    batch tool, to the last bit."""
    path, table = airgr(case["record"]), {**AIRGR, **case["table"]}
    fit, after = dict(start="1995-01-01", end="1998-12-31"), dict(start="1999-01-01", end="1999-12-31")
    model_path, out, state_path = tmp_path / "m.json", tmp_path / "s.csv", tmp_path / "state.json"
    info = path.replace(".csv", "_info.txt")
    bands = dict(elevation_bands=case["bands"], hypsometry=[float(x) for x in open(info).read()
                 .split("hypsometry")[1].split("\n")[0].split(":")[1].split()]) if "bands" in case else {}
    batch("calibrate", path, *words(**table, **fit), "--warm-up", 365, "--objective", "kge",
          "-o", model_path, *(["--snow"] if case["snow"] else []),
          *(["--elevation-bands", case["bands"], "--hypsometry", info] if bands else []))
    batch("simulate", model_path, path, *words(**table, **after), "-o", out,
          "--save-state", state_path)
    data, next_year = (tolvane.read_table(path, **table, **period) for period in (fit, after))
    assert np.isnan(data["runoff"]).any() != case["snow"]
    model, criteria = tolvane.calibrate(data["rain"], data["runoff"], data["pet"],
                                        data.get("temperature"), objective="kge",
                                        snow=case["snow"], warm_up=365, **bands)
    written = json.loads(model_path.read_text())
    for key in ("max_storage", "initial_storage", "max_escape", "reservoirs", "alpha", "pet_mean"):
        assert getattr(model, key) == written[key], key
    assert criteria == written["criteria"] and model.on_bound == written["on_bound"]
    if case["snow"]:
        assert {k: model.snow[k] for k in written["snow"] if k != "temperature"} == \
            {k: v for k, v in written["snow"].items() if k != "temperature"}
    assert all(model.state[k] == written["state"][k] for k in STATE_KEYS)
    cold = model.simulate(data["rain"], data["pet"], data.get("temperature"),
                          runoff=data["runoff"], warm_up=365)
    assert cold["criteria"] == criteria and cold["state"] == model.state | {"when": "1461"}
    # The cheap run with the parameters as numbers: the forcing's evaporation
    # mean and yearly snowfall are those the fit took.
    forcing = tolvane.Forcing(data["rain"], data["pet"], data.get("temperature"), runoff=data["runoff"])
    numbers = model if bands else [model.max_storage, model.initial_storage, model.max_escape,
                                   model.reservoirs, model.alpha] + \
        ([model.snow[k] for k in ("factor", "weight", "threshold")] if case["snow"] else [])
    assert np.array_equal(tolvane.run(numbers, forcing), cold["runoff"])

    sim = model.simulate(next_year["rain"], next_year["pet"], next_year.get("temperature"),
                         state=model.state, runoff=next_year["runoff"])
    got = read_csv(out)
    for key in ("recharge", "runoff") + (("snow", "melt", "swe") if case["snow"] else ()):
        assert np.array_equal(sim[key], got[key]), key
    end = json.loads(state_path.read_text())
    assert all(sim["state"][k] == end[k] for k in STATE_KEYS)
    assert tolvane.criteria(sim["runoff"], next_year["runoff"]) == \
        {**sim["criteria"], "points": int(np.sum(~np.isnan(next_year["runoff"])))}


def test_a_run_split_at_its_state_is_the_whole_run():
    data = tolvane.read_table(airgr("L0123002"), **AIRGR, temperature_column=5,
                              start="1990-01-01", end="1991-12-31")
    model = tolvane.Model(80, 40, 2, 2, 0.05, pet_mean=float(np.mean(data["pet"])),
                          snow=dict(factor=3, weight=0.3, yearly_snowfall=300))
    series = [data[k] for k in ("rain", "pet", "temperature")]
    whole = model.simulate(*series, initial_runoff=0.5)
    first = model.simulate(*(s[:400] for s in series), initial_runoff=0.5)
    rest = model.simulate(*(s[400:] for s in series), state=first["state"])
    for key in ("runoff", "recharge", "swe", "melt"):
        assert np.array_equal(np.concatenate([first[key], rest[key]]), whole[key]), key
    assert rest["state"] == {**whole["state"], "time": 330.0, "when": "330"}
    forcing = tolvane.Forcing(*series, initial_runoff=0.5)
    assert np.array_equal(tolvane.run(model, forcing), whole["runoff"])


def test_bayes_gives_the_batch_tools_draws_bands_and_figures(record, tmp_path):
    batch("uncertainty", mopex("mopex_25"), *options(pet=False), "--samples", 1000, "--seed", 3,
          "--warm-up", 100, "-o", tmp_path / "u")
    got = tolvane.uncertainty(record["rain"], record["runoff"], samples=1000, seed=3, warm_up=100)
    alone = tolvane.uncertainty(record["rain"], record["runoff"], samples=1000, seed=3, warm_up=100,
                                threads=1)
    assert np.array_equal(alone["samples"]["log_density"], got["samples"]["log_density"])
    draws, bands = read_csv(tmp_path / "u_samples.csv"), read_csv(tmp_path / "u_bands.csv")
    for key, values in draws.items():
        assert np.array_equal(got["samples"][key], values), key
    for key in ("best", "pit", "crps"):
        assert np.array_equal(got["bands"][key], bands[key], equal_nan=True), key
    for key in ("q05", "q25", "q50", "q75", "q95", "p05", "p95"):  # written as float32
        assert np.array_equal(got["bands"][key].astype(np.float32), bands[key].astype(np.float32)), key
    with open(tmp_path / "u_summary.csv", newline="") as f:
        summary = {row["flows"]: row for row in csv.DictReader(f)}
    for flows, figures in got["statistics"].items():
        # As numbers, to the last bit: the file writes 0 where Python says 0.0.
        assert figures == \
            {k: float(v) for k, v in summary[flows].items() if k not in ("period", "flows")}, flows


def test_read_table_takes_every_option_of_the_command_line():
    path = airgr("L0123002")
    got = tolvane.read_table(path, **AIRGR, temperature_column="T", skip_lines=0,
                             date_format="%Y-%m-%d", start="1990-01-01", end="1990-01-31")
    days = (np.datetime64("1990-01-01") - np.datetime64("1984-01-01")).astype(int)
    raw = np.genfromtxt(path, delimiter=",", skip_header=1 + days)[:31]
    assert np.array_equal(got["temperature"], raw[:, 4]) and np.array_equal(got["rain"], raw[:, 1])
    gaps = tolvane.read_table(airgr("L0123001"), **AIRGR, start="1989-01-01", end="1989-12-31")
    assert np.isnan(gaps["runoff"]).all()


@pytest.mark.parametrize("call, argument", [
    (lambda m, d: m.simulate(d["rain"], d["pet"], np.where(d["rain"] > 5, np.nan, 1.0)), "temperature"),
    (lambda m, d: m.simulate(d["rain"], d["pet"], d["temperature"][:-1]), "temperature"),
    (lambda m, d: m.simulate(d["rain"], d["pet"], d["temperature"] + 273.15), "temperature"),
    (lambda m, d: m.simulate(d["rain"], d["pet"], d["temperature"],
                             state={**m.state, "reservoirs": [1.0, 2.0, 3.0]}), "state"),
    (lambda m, d: m.simulate(d["rain"], d["pet"], d["temperature"], state={"time": 1}), "state"),
    (lambda m, d: m.simulate(d["rain"], d["pet"], d["temperature"],
                             state={**m.state, "store_contnet": 1.0}), "state"),
    (lambda m, d: tolvane.Model(5, 1, 1, 2, 0.3, snow=dict(factor=-1, weight=0, yearly_snowfall=0))
     .simulate(d["rain"], temperature=d["temperature"]), "snow"),
    (lambda m, d: tolvane.Model(5, 1, 1, 2, 0.3, snow=dict(factor=3, weight=0, yearly_snowfall=9,
                                                           cover_share=0))
     .simulate(d["rain"], temperature=d["temperature"]), "snow"),
    (lambda m, d: tolvane.run(m, tolvane.Forcing(d["rain"], d["pet"])), "forcing"),
    (lambda m, d: tolvane.run(tolvane.Model(5, 9, 1, 2, 0.3), tolvane.Forcing(d["rain"])), "initial_storage"),
    (lambda m, d: (setattr(m, "warm_up", -1), m.to_json()), "model"),  # a file it could not read back
    (lambda m, d: tolvane.calibrate(d["rain"], np.full(len(d["rain"]), np.nan)), "runoff"),
    (lambda m, d: tolvane.uncertainty(d["rain"], d["rain"] + 1, objective="nse"), "objective"),
    (lambda m, d: tolvane.read_table("x.csv", rain_column=2, runoff_unit="m3/s"), "runoff_unit"),
    (lambda m, d: tolvane.read_table("x.csv", rain_column=2, skip_lines="some"), "skip_lines"),
], ids=lambda x: x if isinstance(x, str) else "")
def test_bad_snow_and_state_arguments_are_value_errors_naming_them(call, argument):
    d = dict(rain=np.linspace(0, 9, 40), pet=np.full(40, 2.0), temperature=np.linspace(-5, 5, 40))
    model = tolvane.Model(100, 50, 1, 2, 0.3, pet_mean=2.0,
                          snow=dict(factor=3, weight=0.3, yearly_snowfall=100))
    model.state = model.simulate(**d, initial_runoff=1)["state"]
    with pytest.raises(ValueError, match="^" + argument + ": "):
        call(model, d)


@pytest.mark.parametrize("method,samples", [("bayes", 1000), ("glue", 200)])
def test_uncertainty_samples_the_snow_pack_as_the_batch_tool_does(method, samples, tmp_path):
    path, table = airgr("L0123002"), {**AIRGR, "temperature_column": 5}
    period = dict(start="1995-01-01", end="1997-12-31")
    batch("uncertainty", path, *words(**table, **period), "--snow", "--method", method,
          "--samples", samples, "--seed", 3, "--warm-up", 365, "-o", tmp_path / "u")
    data = tolvane.read_table(path, **table, **period)
    got = tolvane.uncertainty(data["rain"], data["runoff"], data["pet"], data["temperature"],
                              method=method, samples=samples, seed=3, warm_up=365, snow=True)
    written = read_csv(tmp_path / "u_samples.csv")
    assert method == "glue" or {"snow_factor", "snow_weight", "snow_threshold"} <= got["best"].keys()
    for key in ("snow_factor", "snow_weight", "snow_threshold", "max_storage", "alpha"):
        assert np.array_equal(got["samples"][key], written[key], equal_nan=True), key
    assert np.array_equal(got["bands"]["q95"].astype(np.float32),
                          read_csv(tmp_path / "u_bands.csv")["q95"].astype(np.float32))


def careless_calls(tmp_path):
    rain, temperature = np.linspace(0, 9, 40), np.linspace(-5, 5, 40)
    kept = tolvane.Model(100, 50, 1, 2, 0.3)
    kept.save(tmp_path / "m.json")
    return [
        (lambda m: tolvane.Model(np.nan, 1, 1, 2, 0.3), ValueError, "max_storage"),
        (lambda m: tolvane.Model(5, 1, 1, 2, 0), ValueError, "alpha"),
        (lambda m: tolvane.Model(5, 1, 1, 2, 0.3, pet_mean=-1), ValueError, "pet_mean"),
        (lambda m: setattr(m, "max_escape", -1), ValueError, "max_escape"),
        (lambda m: setattr(m, "snow", dict(factor=-1, weight=0, yearly_snowfall=0)), ValueError, "snow"),
        (lambda m: setattr(m, "state", tolvane.Model(9, 1, 1, 3, 0.3).simulate(rain)["state"]),
         ValueError, "state"),
        (lambda m: tolvane.Forcing(rain, runoff=np.full(40, np.nan)), ValueError, "runoff"),
        (lambda m: m.simulate(rain, time=np.datetime64("1990-01-01") + np.arange(40)), ValueError, "time"),
        (lambda m: m.simulate(rain, warm_up=1.0), TypeError, "warm_up"),
        (lambda m: tolvane.criteria(rain, np.where(rain > 5, -999, rain)), ValueError, "measured"),
        (lambda m: tolvane.criteria(np.r_[rain[1:], np.inf], rain), ValueError, "simulated"),
        (lambda m: tolvane.run(m, tolvane.Forcing(rain), out=rain), ValueError, "out"),
        (lambda m: tolvane.calibrate(rain, rain, None, temperature, snow=True, lapse_rate=-0.01),
         ValueError, "lapse_rate"),
        (lambda m: tolvane.calibrate(rain, rain, None, temperature, snow=True, elevation_bands=2,
                                     elevation_range=(100, 900), station_elevation="x"),
         TypeError, "station_elevation"),
        (lambda m: tolvane.calibrate(rain, rain, progress=5), TypeError, "progress"),
        (lambda m: tolvane.uncertainty(rain, rain, seed=1.5), TypeError, "seed"),
        (lambda m: tolvane.read_table(mopex("mopex_25"), **TABLE, rows=None), TypeError, "rows"),
        (lambda m: m.save(tmp_path / "m.json"), FileExistsError, "path"),
        (lambda m: tolvane.Model.load(tmp_path / "none.json"), FileNotFoundError, None),
        (lambda m: tolvane.read_table(tmp_path, rain_column=2), IsADirectoryError, None),
        (lambda m: tolvane.Model.load(mopex("mopex_25")), ValueError, "path"),
    ]


def test_careless_arguments_are_refused_at_once_with_pythons_exceptions(tmp_path):
    model = tolvane.Model(100, 50, 1, 2, 0.3)
    for call, error, argument in careless_calls(tmp_path):
        with pytest.raises(error, match="^" + argument + ": " if argument else ""):
            call(model)
    assert model == tolvane.Model(100, 50, 1, 2, 0.3)  # a value refused is not kept
    model.save(tmp_path / "m.json", force=True)
    assert tolvane.Model.load(tmp_path / "m.json") == model


@pytest.mark.parametrize("start", [datetime.date(1980, 1, 1), np.datetime64("1980-01-01"),
                                   np.datetime64("1980-01-01T00:00:00")])
def test_read_table_takes_a_period_of_python_and_numpy_dates(start, record):
    got = tolvane.read_table(pathlib.Path(mopex("mopex_25")), **TABLE, start=start, end=PERIOD["end"])
    assert all(np.array_equal(got[k], record[k]) for k in record)


def test_a_model_prints_pickles_and_warns_as_a_python_object_should():
    model = tolvane.Model(100.1234567890123, 50, 1, 2, 0.3, pet_mean=2.8263921971252612,
                          snow=dict(factor=np.float32(3), weight=0.5, yearly_snowfall=90))
    assert eval(repr(model), {"tolvane": tolvane}) == model
    model.warm_up = -1  # no model file may hold it: refused when pickled, not when unpickled
    with pytest.raises(ValueError, match="^model: "):
        pickle.dumps(model)
    rain, pet, temperature = np.linspace(0, 9, 40), np.full(40, 2.0), np.linspace(-5, 5, 40)
    plain = tolvane.Model(100, 50, 1, 2, 0.3)
    for forcing, unused in ((tolvane.Forcing(rain, temperature=temperature), "temperature"),
                            (tolvane.Forcing(rain, pet), "pet")):
        with pytest.warns(UserWarning, match=unused + " is not used"):
            tolvane.run(plain, forcing)
    state = plain.simulate(rain)["state"]
    as_numpy = {**state, "reservoirs": np.array(state["reservoirs"]), "slow": np.float32(0)}
    assert np.array_equal(plain.simulate(rain, state=as_numpy)["runoff"],
                          plain.simulate(rain, state=state)["runoff"])


def test_the_confirmation_of_glue_can_be_stopped(record):
    """The behavioural samples' whole determinations take minutes on a long
    record: a progress that raises (as Ctrl-C does) stops them too."""
    told = []

    def stop(done, planned, best):
        told.append(done)
        if told.count(planned) == 2:
            raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        tolvane.uncertainty(record["rain"], record["runoff"], method="glue", samples=300,
                            warm_up=100, threads=1, progress=stop)


def test_a_model_fitted_per_hour_is_refused_by_the_command_line_on_days(record, tmp_path):
    model, _ = tolvane.calibrate(record["rain"], record["runoff"], warm_up=100, time_unit="hour")
    model.save(tmp_path / "m.json")
    batch("--help")  # skips when the batch tool is absent
    done = subprocess.run([BATCH, "validate", tmp_path / "m.json", mopex("mopex_25"),
                           *map(str, options(pet=False))], capture_output=True, text=True)
    assert done.returncode != 0 and "fitted per hour" in done.stderr
