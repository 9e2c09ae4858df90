"""Archives: the rows of one process, whatever happens to workers, files and runs."""

import contextlib
import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np
import pytest

import umlauf
import umlauf.archive
from umlauf.archive import Interrupted, Recipe, RecipeError, evaluate, measure, pieces, pool, source, work
from umlauf.archive.store import Store

RATE = 5000
SEED = 20


def signals(number: int, seconds: float) -> tuple[np.ndarray, np.ndarray]:
    """Tacho of eight teeth and a vibration in its third order."""
    time = np.arange(int(RATE * seconds)) / RATE
    turns = (3 + number % 5) * time + 0.7 * time**2
    noise = np.random.default_rng(SEED + number).normal(scale=0.02, size=len(time))
    tacho, vibration = np.sin(2 * np.pi * 8 * turns), 0.3 * np.sin(2 * np.pi * 3 * turns)
    return (tacho + noise).astype(np.float32), (vibration + noise).astype(np.float32)


def write(path: Path, number: int, seconds: float = 1.5) -> None:
    tacho, vibration = signals(number, seconds)
    columns = {"tacho": tacho, "vibration": vibration}
    if path.suffix == ".wav":
        from scipy.io import wavfile

        wavfile.write(path, RATE, np.stack([tacho, vibration], 1))
    elif path.suffix == ".npz":
        np.savez(path, **columns, rate=float(RATE))
    elif path.suffix == ".mat":
        from scipy.io import savemat

        savemat(path, {**columns, "fs": float(RATE)})
    elif path.suffix == ".parquet":
        import pandas as pd

        pd.DataFrame({"time": np.arange(len(tacho)) / RATE, **columns}).to_parquet(path)
    else:
        import h5py

        with h5py.File(path, "w") as file:
            file.attrs["rate"] = RATE
            for name, values in columns.items():
                file[name] = values


RECIPE = {
    "files": {"key": "{bench}/{engine}_{run:int}.*"},
    "speed": {"drive": {"channel": 1, "pulses_per_rev": 8, "curve": 0.1}},
    "orders": {
        "body": {"speed": "drive", "channel": 2, "tracks": [3], "max_order": 10, "resolution": 0.5, "map": True}
    },
    "levels": {"body_level": {"channel": 2}},
}


def fill(folder: Path, count: int) -> Path:
    """Recordings in five formats, one in twenty cut, empty, or something else."""
    endings = (".wav", ".npz", ".mat", ".parquet", ".h5")
    for i in range(count):
        path = folder / f"bench{i % 3}" / f"E{i % 7}_{i}{endings[i % 5]}"
        path.parent.mkdir(parents=True, exist_ok=True)
        write(path, i)
        if i % 20 == 3:
            path.write_bytes((path.read_bytes()[: i * 37], b"", b"no recording\n" * 40)[i % 3])
    return folder


@pytest.fixture(scope="module")
def archive(tmp_path_factory: pytest.TempPathFactory) -> Path:
    return fill(tmp_path_factory.mktemp("archive") / "recordings", 300)


@pytest.fixture(scope="module")
def cluster():
    """Two workers behind TLS, and the certificate and key of who may use them."""
    distributed = pytest.importorskip("distributed")
    import dask

    security = distributed.Security.temporary()
    with (
        dask.config.set({
            "distributed.scheduler.allowed-failures": 0,
            "distributed.deploy.lost-worker-timeout": "1 day",
        }),
        distributed.LocalCluster(
            n_workers=2,
            threads_per_worker=1,
            host="127.0.0.1",
            protocol="tls",
            security=security,
            dashboard_address=None,
        ) as cluster,
    ):
        yield cluster


@pytest.fixture
def client(cluster, tmp_path):
    """As a recipe names it: an address and files."""
    for name in ("tls_ca_file", "tls_client_cert", "tls_client_key"):
        (tmp_path / name).write_text(getattr(cluster.security, name))
    run = Recipe.of(
        {
            **RECIPE,
            "run": {
                "scheduler": cluster.scheduler_address,
                "tls_ca": str(tmp_path / "tls_ca_file"),
                "tls_cert": str(tmp_path / "tls_client_cert"),
                "tls_key": str(tmp_path / "tls_client_key"),
            },
        }
    ).run
    assert run.scheduler.startswith("tls://")
    with pool.connected(run) as client:
        client.wait_for_workers(2, timeout=60)
        yield client


def rows(out: Path | str, recipe: str | None = None):
    """What does not depend on when and how fast it was found."""
    return umlauf.archive.read(out, recipe).to_pandas().drop(columns=["evaluated", "seconds"])


def same(out: Path, other: Path, recipe: str | None = None) -> None:
    import pandas as pd

    pd.testing.assert_frame_equal(rows(out, recipe), rows(other, recipe))


def test_a_killed_worker_and_an_interrupted_run_change_no_row(archive, client, tmp_path):
    alone, shared = tmp_path / "alone", tmp_path / "shared"
    whole = evaluate(archive, RECIPE, alone, workers=0)
    assert whole.found == whole.evaluated == 300
    found = rows(alone)
    assert 10 <= whole.errors == found["error"].notna().sum() <= 20
    good = found[found["error"].isna()]
    assert np.all(np.abs(good["body_order_3_mean"] - 0.3) < 0.02)
    assert list(good["run"]) == [int(name.partition("_")[2].partition(".")[0]) for name in good["name"]]

    killed = []

    def disturb(state: umlauf.archive.State) -> None:
        if state.done >= 40 and not killed:
            killed.append(min(client.run(os.getpid).values()))
            os.kill(killed[0], signal.SIGKILL)
        if state.done >= 150:
            raise KeyboardInterrupt

    with pytest.raises(Interrupted) as stopped:
        evaluate(archive, RECIPE, shared, client, progress=disturb)
    assert killed and 150 <= stopped.value.summary.evaluated < 300
    done = rows(shared)
    assert len(done) == stopped.value.summary.evaluated
    rest = evaluate(archive, RECIPE, shared, client)
    assert rest.unchanged == len(done) and rest.evaluated == 300 - len(done)
    same(shared, alone)
    assert umlauf.archive.read(shared).schema == umlauf.archive.read(alone).schema

    body = {**RECIPE["orders"]["body"], "tracks": [3, 6], "map": False}
    changed = {**RECIPE, "speed": {"drive": {"pulses_per_rev": 8}}, "levels": {}, "orders": {"body": body}}
    for out, by in [(alone, None), (shared, client)]:
        assert evaluate(archive, changed, out, by, workers=0).evaluated == 300
        assert umlauf.archive.recipes(out) == [whole.recipe, Recipe.of(changed).hash]
    same(shared, alone)
    same(shared, alone, whole.recipe)
    umlauf.archive.drop(shared, whole.recipe)
    assert umlauf.archive.recipes(shared) == [Recipe.of(changed).hash]


def test_a_recording_that_kills_its_worker_is_a_row(client, tmp_path):
    import cloudpickle
    import pandas as pd
    from distributed import WorkerPlugin

    cloudpickle.register_pickle_by_value(sys.modules[__name__])

    class Deadly(WorkerPlugin):
        def setup(self, worker):
            measure = work.measure

            def dies(path, name, *rest):
                return os.kill(os.getpid(), signal.SIGKILL) if "E3_3" in name else measure(path, name, *rest)

            work.measure = dies

    client.register_plugin(Deadly(), name="deadly")
    try:
        folder = fill(tmp_path / "recordings", 12)
        evaluate(folder, RECIPE, tmp_path / "alone", workers=0)
        evaluate(folder, RECIPE, tmp_path / "out", client, attempts=3)
        found, expected = rows(tmp_path / "out"), rows(tmp_path / "alone")
        deadly = found["name"].str.contains("E3_3")
        assert list(found[deadly]["error"]) == [
            "WorkerLost: its worker died 3 times (memory, a crash, the timeout, or killed)"
        ]
        pd.testing.assert_frame_equal(found[~deadly], expected[~deadly])
    finally:
        client.unregister_worker_plugin("deadly")
        client.restart()


def test_a_reader_that_hangs_ends_its_worker():
    code = "import time; from umlauf.archive.work import limited\nwith limited({}): time.sleep({})"
    for limit, sleep, status in [(0.2, 60, 1), (60, 0, 0)]:
        assert (
            subprocess.run([sys.executable, "-c", code.format(limit, sleep)], check=False, timeout=30).returncode
            == status
        )


def test_only_what_changed_is_evaluated_again(tmp_path):
    folder, out = fill(tmp_path / "recordings", 10), tmp_path / "out"
    first = evaluate(folder, RECIPE, out, workers=0)
    before = umlauf.archive.read(out).to_pandas()
    assert evaluate(folder, RECIPE, out, workers=0).evaluated == 0
    names = list(before[before["error"].isna()]["name"])
    touched, written = folder / names[0], folder / names[1]
    os.utime(touched, (1, 1))
    write(written, 77)
    write(folder / "bench0" / "new_1.wav", 5)
    assert evaluate(folder, RECIPE, out, workers=0).evaluated == 3
    after = umlauf.archive.read(out).to_pandas()
    assert len(after) == 11
    for name, seconds_kept, hash_kept in [(names[0], True, True), (names[1], False, False), (names[2], True, True)]:
        old, new = before[before["name"] == name].iloc[0], after[after["name"] == name].iloc[0]
        assert (old["seconds"] == new["seconds"], old["hash"] == new["hash"]) == (seconds_kept, hash_kept)
    umlauf.archive.compact(out)
    assert after.equals(umlauf.archive.read(out).to_pandas())
    assert len(list((out / first.recipe).glob("part-*"))) == 1
    assert evaluate(folder, RECIPE, out, workers=0, again="errors").evaluated == first.errors == 1
    assert evaluate(folder, RECIPE, out, workers=0, again="all").evaluated == 11


def test_two_runs_into_one_dataset_do_not_harm_each_other(tmp_path):
    folder, out = fill(tmp_path / "recordings", 30), tmp_path / "out"
    runs = [threading.Thread(target=evaluate, args=(folder, RECIPE, out), kwargs={"workers": 0}) for _ in range(2)]
    for run in runs:
        run.start()
    for run in runs:
        run.join()
    evaluate(folder, RECIPE, tmp_path / "alone", workers=0)
    same(out, tmp_path / "alone")
    curve = umlauf.archive.read(out).to_pandas()["drive_curve"].dropna()
    import pandas as pd

    assert len(curve) == 28 and pd.read_parquet(out / curve.iloc[0])["rpm"].between(150, 600).all()


@pytest.mark.parametrize("size", [0.3, 0.11, 0.05])
@pytest.mark.parametrize(
    "settings", [{"gap": "auto", "pulses_per_rev": 60}, {"pulses_per_rev": 1}], ids=["gap", "slow"]
)
def test_a_split_recording_gives_the_row_of_one_go(program, tmp_path, monkeypatch, size, settings):
    monkeypatch.setattr(pieces, "OVERLAP", 4000)
    monkeypatch.setattr(measure, "HASHED_PART", 70_000)
    command = [program, "simulate", tmp_path / "run.wav", "--profile", "0:300,4:1500,5:0,8:0,12:900", "--rate", "10000"]
    subprocess.run([*command, "--orders", "2:1", "--seed", str(SEED)], check=True)
    tables = {
        "files": {"include": ["*.wav"]},
        "speed": {"drive": settings},
        "orders": {"body": {"speed": "drive", "channel": 2, "tracks": [2], "max_order": 8}},
        "levels": {"body_level": {"channel": 2}},
    }
    evaluate(tmp_path, tables, tmp_path / "whole", workers=0)
    recipe = Recipe.of({**tables, "run": {"piece": size}})
    (found,) = source.find(tmp_path, recipe)
    assert pieces.pieces_of(found, recipe) > 2
    evaluate(tmp_path, recipe, tmp_path / "split", workers=0)
    (whole,), (split,) = (umlauf.archive.read(tmp_path / each).to_pylist() for each in ("whole", "split"))
    for row in (whole, split):
        del row["evaluated"], row["seconds"]
    assert whole["error"] is None and whole["drive_pulses"] > 100
    numbers = {key: value for key, value in whole.items() if isinstance(value, float)}
    assert {key: split.pop(key) for key in numbers} == pytest.approx(numbers, rel=1e-5, abs=1e-6)
    assert split == {key: value for key, value in whole.items() if key not in numbers}


def test_a_comb_takes_the_place_of_a_tacho(program, tmp_path):
    path = tmp_path / "run.wav"
    command = [program, "simulate", path, "--profile", "0:900,6:2400", "--rate", "8192", "--seed", str(SEED)]
    subprocess.run([*command, "--orders", "1:0.6,2:0.8,4.5:0.5"], check=True)
    comb = {"channel": 2, "orders": [1, 2, 4.5], "start": [700, 1200], "curve": 0.5}
    tables = {"comb": {"shaft": comb}, "orders": {"body": {"speed": "shaft", "channel": 2, "tracks": [2]}}}
    noise = np.random.default_rng(SEED).normal(size=(50_000, 2)).astype("<f4")
    noise.tofile(tmp_path / "noise.raw")
    tables["files"] = {"include": ["*.wav", "*.raw"]}
    tables["read"] = [{"files": ["*.raw"], "raw": "f32", "raw_channels": 2, "rate": 8192}]
    evaluate(tmp_path, tables, tmp_path / "out", workers=0)
    lost, found = umlauf.archive.read(tmp_path / "out").to_pylist()
    assert "stand out for" in lost["error"] and lost["shaft_rpm_mean"] is None and lost["body_overall_rms"] is None
    speed = umlauf.speed_from_vibration(umlauf.read(path, 2), [1, 2, 4.5], start=(700, 1200))
    assert found["error"] is None and found["shaft_confidence"] > 0.9 and found["shaft_lost_share"] < 0.1
    assert (found["shaft_rpm_mean"], found["shaft_rival"]) == (speed.mean, speed.rival.score)
    assert found["body_order_2_mean"] == pytest.approx(0.8, rel=0.1)
    import pandas as pd

    curve = pd.read_parquet(tmp_path / "out" / found["shaft_curve"]).dropna()
    assert np.allclose(curve["rpm"], 900 + 250 * curve["time"], rtol=0.02)


def test_what_cannot_be_evaluated_is_a_row(tmp_path):
    folder = fill(tmp_path / "recordings", 4)
    outside = tmp_path / "outside.wav"
    write(outside, 1)
    (folder / "link.wav").symlink_to(outside)
    (folder / "gone.wav").symlink_to(folder / "nowhere.wav")
    sources = [folder, tmp_path / "missing.wav", "nosuch://user:secret@host/x.wav?signature=secret"]
    evaluate(sources, RECIPE, tmp_path / "out", workers=0)
    found = rows(tmp_path / "out").set_index("name")["error"].dropna()
    assert "leads out of its source" in found["link.wav"]
    assert "No such file" in found["gone.wav"] and "No such file" in found["missing.wav"]
    assert len(found) == 5
    assert "secret" not in rows(tmp_path / "out").to_csv()
    recording = source.Found("x", "../outside.wav", 1, 1.0, str(folder))
    (row,) = work.evaluate_batch(work.Job(Recipe.of(RECIPE), str(tmp_path / "out")), [recording], [None])
    assert "leads out of its source" in row["error"]


@pytest.mark.parametrize(
    "text", ["s3://key:secret@bucket/a", "https://h/a?X-Signature=secret&b=1", "at ftp://u:secret@h/x: no"]
)
def test_credentials_are_told_to_nobody(text):
    assert "secret" not in source.public(text) and source.public(text)


def test_sources_and_results_may_lie_in_other_file_systems(tmp_path):
    import fsspec

    folder = fill(tmp_path / "recordings", 6)
    memory = fsspec.filesystem("memory")
    memory.put(str(folder), "/archive", recursive=True)
    try:
        evaluate("memory://archive/**/*_*", RECIPE, "memory://results", workers=0)
        assert evaluate(["memory://archive"], RECIPE, "memory://results", workers=0).unchanged == 6
        evaluate(folder, RECIPE, tmp_path / "out", workers=0)
        there, here = rows("memory://results"), rows(tmp_path / "out")
        assert list(there["path"]) == [f"memory:///archive/{name}" for name in here["name"]]
        assert there["drive_rpm_mean"].equals(here["drive_rpm_mean"])
    finally:
        memory.rm("/", recursive=True)


def test_a_file_appears_whole_or_not_at_all(tmp_path, monkeypatch):
    store = Store(tmp_path)

    def fails(*_):
        raise OSError("no space left")

    monkeypatch.setattr(os, "replace", fails)
    with pytest.raises(OSError, match="no space"):
        store.write("folder/file", b"data")
    assert list((tmp_path / "folder").iterdir()) == []


@pytest.mark.parametrize(
    ("text", "complaint"),
    [
        ("[speed.a]\npulse_per_rev = 2", r"\[speed.a\] pulse_per_rev: unknown; did you mean pulses_per_rev\?"),
        ("[sped.a]", "sped: no such table; did you mean speed"),
        ("[comb.a]\nchannel = 2", r"\[comb.a\] orders: are to be 1 to 16"),
        ("[comb.a]\norders = [1]\nstart = [900, 700]", "start: is to be two numbers, the smaller one first"),
        ("[comb.a]\norders = [1]\nstart = [100, 700]", "start: is to lie between lowest and highest, 300 and 6000"),
        ("[comb.a]\norders = [1]\nlowest = 7000\noverlap = 1", "lowest: is to be below highest.*\n.*overlap: is to be"),
        ("[comb.a]\norders = [1]\n[orders.b]\nspeed = 'a'\ntorsional = true", "torsional: a comb has no pulses"),
        ("[comb.a]\norders = [1]\n[speed.a]", "two results would be the column a_rpm_min"),
        ("[speed.a]\nedges = 'risin'", "edges: is to be rising, falling or both; did you mean rising"),
        ("[speed.a]\npulses_per_rev = 0", "is to be above 0"),
        ("[speed.a]\ndivider = true", "whole number from 1"),
        ("[speed.drive]\n[orders.b]\nspeed = 'driv'", "no table .speed.driv.; did you mean drive"),
        ("[speed.a]\n[levels.a]\n[files]\nkey='{path}.wav'", "two results would be the column path"),
        ("[can.a]\nrate = 1\ndatabase = 'no.dbc'", "No such file"),
        ("[files]\ninclude = ['*.wav']", "nothing is to be evaluated"),
        ("[speed.'a b']", "names are letters"),
        ("[files]\nkey = '{a:date}'", "fields are"),
        ("[speed.a]\nx = [", "line|Unclosed|Invalid"),
    ],
)
def test_a_wrong_recipe_says_what_is_wrong(text, complaint):
    with pytest.raises(RecipeError, match=complaint):
        Recipe.of(text)


def test_a_hash_tells_recipes_apart_by_what_they_ask_for(tmp_path):
    (tmp_path / "net.dbc").write_text("one")
    text = "[speed.a]\npulses_per_rev = 8 # teeth\n[can.c]\nrate = 1\ndatabase = 'net.dbc'\n"
    first = Recipe.of(text, tmp_path)
    same_ones = ["title = 'x'\n" + text, text + "[run]\nworkers = 9", text.replace("8", "8.0")]
    assert {Recipe.of(each, tmp_path).hash for each in same_ones} == {first.hash}
    (tmp_path / "net.dbc").write_text("other")
    assert len({first.hash, Recipe.of(text, tmp_path).hash, Recipe.of(text.replace("8", "9"), tmp_path).hash}) == 3


def test_can_signals_become_columns(tmp_path):
    words = np.zeros(20_000, np.uint32)
    for start in range(5000, 20_000, 5000):
        words[start : start + 4] = [0xAA080055, 0x123, 2000, 0]
    words.astype("<u4").tofile(tmp_path / "traffic.u32")
    (tmp_path / "net.dbc").write_text(
        'VERSION ""\nBU_: E\nBO_ 291 Engine: 8 E\n SG_ Speed : 0|16@1+ (0.5,0) [0|0] "rpm" E\n'
    )
    recipe = "[can.bus]\nrate = 50000\ndatabase = 'net.dbc'\nsignals = ['Engine.Speed', 'Engine.Load']\n"
    (tmp_path / "recipe.toml").write_text(recipe)
    evaluate(tmp_path / "*.u32", tmp_path / "recipe.toml", tmp_path / "out", workers=0)
    (row,) = umlauf.archive.read(tmp_path / "out").to_pylist()
    assert (row["error"], row["bus_messages"], row["bus_Engine_Speed_mean"], row["bus_Engine_Load_count"]) == (
        None,
        3,
        1000,
        0,
    )


def test_ctrl_c_stops_the_command_and_the_same_command_goes_on(archive, tmp_path):
    recipe = tmp_path / "run.toml"
    recipe.write_text(
        f"[run]\nsource = '{archive}/bench1'\nout = 'out'\nworkers = 2\n[speed.drive]\npulses_per_rev = 8\n"
    )
    command = [sys.executable, "-m", "umlauf", "archive", recipe]
    run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    folder = tmp_path / "out"
    for _ in range(600):
        if folder.exists():
            break
        time.sleep(0.05)
    time.sleep(1)
    os.killpg(run.pid, signal.SIGINT)
    told, complaints = run.communicate(timeout=60)
    assert run.returncode == 130, (told, complaints)
    assert "the same command goes on" in complaints and "Traceback" not in complaints
    with contextlib.suppress(ProcessLookupError):
        for _ in range(100):  # one that has ended counts until the system has taken note of it
            os.killpg(run.pid, 0)
            time.sleep(0.1)
        pytest.fail("a worker is left")
    again = subprocess.run([*command, "--workers", "0"], capture_output=True, text=True, check=False)
    assert again.returncode == 1 and "100 recordings" in again.stdout and "Traceback" not in again.stderr
    assert len(umlauf.archive.read(folder)) == 100


def test_the_example_goes_from_a_folder_to_a_table_and_a_picture(program, sources, tmp_path):
    (tmp_path / "runs").mkdir()
    for run in (1, 2):
        command = [program, "simulate", tmp_path / "runs" / f"bench_{run}.wav", "--duration", "4", "--seed", str(run)]
        subprocess.run([*command, "--orders", f"2:0.{run}"], check=True)
    (tmp_path / "runs" / "bench_3.wav").write_bytes(b"RIFF")
    example = [sources / "examples" / "archive_overview.py", sources / "examples" / "archive.toml"]
    command = [sys.executable, *example, "runs", "results", "all.png"]
    run = subprocess.run(command, cwd=tmp_path, capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    assert "3 evaluated, 0 from before, 3 rows" in run.stdout
    assert (tmp_path / "all.png").stat().st_size > 10_000
    table = umlauf.archive.read(tmp_path / "results").to_pandas()
    assert table["body_order_2_max"].dropna().tolist() == pytest.approx([0.1, 0.2], rel=0.1)
