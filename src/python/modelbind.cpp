#include "python/modelbind.h"

#include <pybind11/stl.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/numformat.h"
#include "files/filepaths.h"
#include "python/arrays.h"
#include "python/simulate.h"
#include "python/stores.h"
#include "model/engine.h"
#include "model/simulation.h"

namespace {

std::string Text(double value) { return FormatGeneral(value, '.'); }
// As Python writes the number: the shortest text that reads back the same
// bits, so that a model printed and typed in again runs the same.
std::string Exact(double value) { return py::repr(py::float_(value)).cast<std::string>(); }

// The fault of one number of the model alone, by its key; empty when sound.
std::string FieldFault(std::string_view key, double v) {
  if (key == "max_storage") {
    if (!std::isfinite(v)) return "The maximum storage is " + Text(v) + "; it must be a number";
    if (!(v > 0)) return "The Maximum Storage must be > 0";
  } else if (key == "initial_storage" && !(v >= 0 && std::isfinite(v))) {
    return "The initial storage is " + Text(v) + "; it must be a number 0 or more";
  } else if (key == "max_escape" && !(v >= 0 && std::isfinite(v))) {
    return "The escape rate is " + Text(v) + "; it must be a number 0 or more";
  } else if (key == "alpha" && !(v > 0 && std::isfinite(v))) {
    return "The reaction factor alpha is " + Text(v) + "; it must be a number above 0";
  } else if (key == "base_share" && !(v >= 0 && v <= 1)) {
    return "The share of the slow path is " + Text(v) + "; it must be 0 to 1";
  } else if (key == "base_alpha" && !(v > 0 && std::isfinite(v))) {
    return "The slow reaction factor is " + Text(v) + "; it must be a number above 0";
  } else if (key == "pet_mean" && !(v > 0 && std::isfinite(v))) {
    return "The mean potential evaporation is " + Text(v) + "; it must be a number above 0";
  }
  return {};
}

void CheckField(const char* key, double v) {
  if (const std::string why = FieldFault(key, v); !why.empty()) Refuse(key, why);
}

void CheckSnowPack(const TExtensions& e) {
  if (!e.Snow) return;
  TExtensions pack = e;
  pack.SlowPath = pack.Evaporation = false;
  if (const std::string why = ExtensionsFault(pack, {}, 0); !why.empty()) Refuse("snow", why);
}

// The keys of the model file that are plain numbers, each one attribute: a
// new parameter of the engine is one line here.
struct TRealKey {
  const char* Name;
  double* (*Of)(TModelFile&);
  const char* Doc;
};
const TRealKey RealKeys[] = {
    {"max_storage", [](TModelFile& m) { return &m.Store.MaxSto; },
     "Maximum (dead) storage of the pre-reservoir, mm."},
    {"initial_storage", [](TModelFile& m) { return &m.Store.IniSto; },
     "Initial storage of the pre-reservoir, mm (0: a tenth of the maximum)."},
    {"max_escape", [](TModelFile& m) { return &m.Store.MaxEsc; },
     "Maximum escape rate of the pre-reservoir, mm per time unit."},
    {"alpha", [](TModelFile& m) { return &m.Alpha; },
     "Reaction factor of every reservoir of the cascade, per time unit."},
};

// The extensions' numbers: None while the extension is off; a number
// switches it on, None off again (as the model file writes their keys
// only when on).
struct TExtensionKey {
  const char* Name;
  bool TExtensions::*Switch;
  double TExtensions::*Value;
  const char* Doc;
};
const TExtensionKey ExtensionKeys[] = {
    {"base_share", &TExtensions::SlowPath, &TExtensions::BaseShare,
     "Share (0 to 1) of each recharge through the slow reservoir; None: no slow path."},
    {"base_alpha", &TExtensions::SlowPath, &TExtensions::BaseAlpha,
     "Reaction factor of the slow reservoir, per time unit; None: no slow path."},
    {"pet_mean", &TExtensions::Evaporation, &TExtensions::PetMean,
     "Mean potential evaporation the escape is scaled by (escape x PET / pet_mean); None: the "
     "escape does not follow evaporation."},
};

TModelFile Construct(double maxSto, double iniSto, double maxEsc, int reservoirs, double alpha,
                     std::optional<double> baseShare, std::optional<double> baseAlpha,
                     std::optional<double> petMean, const py::handle& snow) {
  TModelFile m;
  m.Store = {maxSto, iniSto, maxEsc};
  m.Reservoirs = reservoirs;
  m.Alpha = alpha;
  if (baseShare.has_value() != baseAlpha.has_value())
    Refuse(baseShare ? "base_alpha" : "base_share", "the slow path takes base_share and base_alpha");
  if (baseShare) m.Extensions = {true, *baseShare, *baseAlpha, false, 0};
  if (petMean) m.Extensions.Evaporation = true, m.Extensions.PetMean = *petMean;
  SetSnowPack(m, snow);
  // Refused at once, naming the value, rather than at the first run.
  CheckModel(FittedOf(m));
  return m;
}

std::string Repr(const TModelFile& m) {
  std::string text = "tolvane.Model(max_storage=" + Exact(m.Store.MaxSto) +
                     ", initial_storage=" + Exact(m.Store.IniSto) +
                     ", max_escape=" + Exact(m.Store.MaxEsc) +
                     ", reservoirs=" + std::to_string(m.Reservoirs) + ", alpha=" + Exact(m.Alpha);
  if (m.Extensions.SlowPath)
    text += ", base_share=" + Exact(m.Extensions.BaseShare) +
            ", base_alpha=" + Exact(m.Extensions.BaseAlpha);
  if (m.Extensions.Evaporation) text += ", pet_mean=" + Exact(m.Extensions.PetMean);
  if (m.Extensions.Snow)
    text += ", snow=" + py::repr(SnowDict(m)).cast<std::string>();
  return text + ")";
}

TModelFile FromJson(const std::string& text) {
  TModelFileRead read = ReadModelFile(text);
  if (!read.Error.empty())
    Refuse("text", read.Error.starts_with("is ") ? read.Error : "not a model file: " + read.Error);
  return read.Model;
}

TModelFile Load(const py::handle& pathArg) {
  const std::string path = PathArg(pathArg, "path");
  TModelFileRead read = ReadModelFile(ReadFileArg(path));
  // "is not a model file: ..." or "the key ... is ...".
  if (!read.Error.empty())
    Refuse("path", "\"" + path + "\"" + (read.Error.starts_with("is ") ? " " : ": ") + read.Error);
  return read.Model;
}

void BindAttributes(py::class_<TModelFile>& c) {
  for (const TRealKey& key : RealKeys) {
    auto of = key.Of;
    const char* name = key.Name;
    c.def_property(
        key.Name, [of](TModelFile& m) { return *of(m); },
        [of, name](TModelFile& m, double v) { CheckField(name, v), *of(m) = v; }, key.Doc);
  }
  c.def_property(
      "reservoirs", [](const TModelFile& m) { return m.Reservoirs; },
      [](TModelFile& m, const py::handle& v) { m.Reservoirs = WholeArg(v, "reservoirs", 1, 5); },
      "Number of reservoirs of the cascade, 1 to 5.");
  for (const TExtensionKey& key : ExtensionKeys) {
    const TExtensionKey k = key;
    c.def_property(
        key.Name,
        [k](const TModelFile& m) -> std::optional<double> {
          if (!(m.Extensions.*k.Switch)) return std::nullopt;
          return m.Extensions.*k.Value;
        },
        [k](TModelFile& m, std::optional<double> v) {
          if (v) CheckField(k.Name, *v);
          m.Extensions.*k.Switch = v.has_value();
          if (v) m.Extensions.*k.Value = *v;
        },
        key.Doc);
  }
  c.def_property("snow", &SnowDict,
                 [](TModelFile& m, const py::handle& v) {
                   // A pack refused leaves the model as it was.
                   TModelFile changed = m;
                   SetSnowPack(changed, v);
                   CheckSnowPack(changed.Extensions);
                   m = std::move(changed);
                 },
                 "The snow pack: a dict of factor (mm per degree C per time unit), weight (of the "
                 "pack's temperature memory), threshold and transition (degrees C), "
                 "yearly_snowfall (mm), cover_share (of it, a whole cover) and the temperature "
                 "column(s) fitted with; None: no pack.");
  c.def_property(
      "state",
      [](const TModelFile& m) -> py::object {
        return m.State ? py::object(StateDict(*m.State)) : py::none();
      },
      [](TModelFile& m, const py::handle& v) {
        if (v.is_none()) {
          m.State.reset();
          return;
        }
        // Another model's state (other reservoirs, a pack it has not) is
        // refused here, not in a model file the program then refuses.
        TModelState state = StateArg(v, "state");
        if (const std::string why = StateFault(FittedOf(m), state); !why.empty())
          Refuse("state", why);
        m.State = std::move(state);
      },
      "Every store at the end of the period fitted (when, time, store_content, store_deficit, "
      "slow, snow_pack, snow_thermal, reservoirs): simulate(..., state=model.state) goes on "
      "from there. None: not kept.");
  c.def_readwrite("on_bound", &TModelFile::OnBound,
                  "Keys of the parameters the calibration left on a bound of their range.");
  c.def_readwrite("objective", &TModelFile::Objective, "Key of the criterion the fit maximised.");
  c.def_readwrite("warm_up", &TModelFile::WarmUp, "Points left out of the fit's criteria.");
  c.def_readwrite("time_unit", &TModelFile::TimeUnit, "\"day\", \"hour\" or \"\" (no dates).");
  c.def_readwrite("first", &TModelFile::First, "First date (or time) of the period fitted.");
  c.def_readwrite("last", &TModelFile::Last, "Last date (or time) of the period fitted.");
  c.def_readwrite("points", &TModelFile::Points, "Points of the period fitted.");
  c.def_readwrite("source", &TModelFile::Source, "Where the record fitted came from.");
  c.def_readwrite("pet", &TModelFile::Pet, "Column of potential evaporation fitted with.");
  c.def_property_readonly(
      "criteria",
      [](const TModelFile& m) {
        py::dict d;
        for (const auto& [key, value] : m.Criteria) d[py::str(key)] = value;
        return d;
      },
      "Every criterion of the fit by its key (nan where it does not exist).");
}

}  // namespace

void CheckModel(const TFittedModel& m) {
  // The messages are made only for a fault: a run from tolvane.run is a few
  // microseconds.
  const TStoreParameters& s = m.Store;
  if (!(m.NrOfRes >= 1 && m.NrOfRes <= 5))
    Refuse("reservoirs", "The number of reservoirs is " + std::to_string(m.NrOfRes) +
                             "; it must be 1 to 5");
  CheckField("alpha", m.Alpha);
  CheckField("max_storage", s.MaxSto);
  CheckField("initial_storage", s.IniSto);
  if (s.IniSto > s.MaxSto)
    Refuse("initial_storage", "The initial storage is " + Text(s.IniSto) +
                                  "; it must be at most the maximum storage, " + Text(s.MaxSto));
  CheckField("max_escape", s.MaxEsc);
  const TExtensions& e = m.Extensions;
  if (e.SlowPath) CheckField("base_share", e.BaseShare), CheckField("base_alpha", e.BaseAlpha);
  if (e.Evaporation) CheckField("pet_mean", e.PetMean);
  CheckSnowPack(e);
}

namespace {

// The model file's text, refused when the file could not be read back (a
// model built or changed with values no model file may hold).
std::string CheckedText(const TModelFile& m) {
  std::string text = FormatModelFile(m);
  if (const std::string why = ReadModelFile(text).Error; !why.empty())
    Refuse("model", "cannot be written as a model file: " + why);
  return text;
}

// An OSError of the class given, "path: why".
[[noreturn]] void RefuseFile(PyObject* kind, const std::string& why) {
  PyErr_SetString(kind, ("path: " + why).c_str());
  throw py::error_already_set();
}

void Save(const TModelFile& m, const py::handle& pathArg, bool force) {
  const std::string path = PathArg(pathArg, "path"), text = CheckedText(m);
  std::error_code ec;
  // As calibrate -o: what is there (the record itself, perhaps) is kept
  // unless replacing it is asked for.
  if (!force && (std::filesystem::exists(path, ec) || std::filesystem::is_symlink(path, ec)))
    RefuseFile(PyExc_FileExistsError,
               "\"" + path + "\" exists already; give force=True to replace it");
  std::string error;
  if (!WriteFileAtomically(path, text, &error, true))
    RefuseFile(PyExc_OSError, "The file \"" + path + "\" could not be written: " + error);
}

}  // namespace

TFittedModel FittedOf(const TModelFile& m) {
  return {m.Store, m.Reservoirs, m.Alpha, m.Extensions};
}

py::dict CriteriaDict(const TFitCriteria& fit) {
  py::dict d;
  for (const auto& info : Criteria) d[info.Key] = fit[info.Id];
  return d;
}

void BindModel(py::module_& module) {
  py::class_<TModelFile> c(module, "Model", R"(A fitted model: the parameters and extensions of a model file.

The attributes are the model file's keys: max_storage, initial_storage,
max_escape (the pre-reservoir), reservoirs and alpha (the cascade), and the
extensions base_share, base_alpha (the slow path) and pet_mean (the escape
following the potential evaporation) and snow (the snow pack, a dict as the
model file's "snow" object), None while off. A calibration also fills
objective, warm_up, the period fitted, criteria, on_bound and state (the
stores at the end of the period fitted).

Model(max_storage, initial_storage, max_escape, reservoirs, alpha,
      *, base_share=None, base_alpha=None, pet_mean=None, snow=None)
A value no run can take is a ValueError naming it, when the model is made
or the attribute set.)");
  c.def(py::init(&Construct), py::arg("max_storage"), py::arg("initial_storage"),
        py::arg("max_escape"), py::arg("reservoirs"), py::arg("alpha"), py::kw_only(),
        py::arg("base_share") = py::none(), py::arg("base_alpha") = py::none(),
        py::arg("pet_mean") = py::none(), py::arg("snow") = py::none());
  BindAttributes(c);
  c.def_static("from_json", &FromJson, py::arg("text"),
               "The model of a model file's text (ValueError naming what is wrong).");
  c.def_static("load", &Load, py::arg("path"),
               "The model of a model file (as tolvane-batch calibrate writes it).");
  c.def("to_json", &CheckedText, "The model file's text of this model.");
  c.def("save", &Save, py::arg("path"), py::kw_only(), py::arg("force") = false,
        "Writes the model file (replaced whole or not at all); an existing file is replaced "
        "only with force=True.");
  // Through the model file's text: copies, and pools of processes that
  // send models to their workers.
  // A model no file may hold is refused when pickled, not when a worker
  // unpickles it.
  c.def(py::pickle(&CheckedText, &FromJson));
  c.def("__repr__", &Repr);
  c.def("__eq__", [](const TModelFile& a, const TModelFile& b) {
    return FormatModelFile(a) == FormatModelFile(b);
  });
  BindSimulate(c);
}
