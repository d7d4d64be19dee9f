/*
 * Builds a tab bar and the three operator panels in a fixed 416-pixel-wide layout, then resizes
 * the whole group to the rectangle it was given. The tab groups are empty markers:
 * ShowActivePanel() turns the selected tab into a cached index and shows only the matching panel,
 * while ActivePanel() picks the panel by ActiveIndex(). Wire() gives the tab bar its callback and
 * forwards every panel's signals through this group's own signals. Snapshot(), LoadEnvelope() and
 * AppendEnvelope() turn the active choice and the panels' settings into a render closure or a JSON
 * object.
 */
#include "dialog/OrvellineUI.h"

#include <memory>

#include "compressor/CompressorOperator.h"
#include "host/Operators.h"
#include "mapping/ReceptorOperator.h"
#include "mapping/SimplexOperator.h"
#include "platform/SettingsMembers.h"
#include "platform/i18n.h"

namespace {
constexpr int kBuiltWidth = 416;
constexpr int kTabBarHeight = 25;
}  // namespace

// Built at the origin with the fixed width and the requested height; the final resize(x, y, w, h)
// then moves and scales the children into the real rectangle.
OrvellineUI::OrvellineUI(int x, int y, int w, int h, const char* label) : Fl_Group(0, 0, kBuiltWidth, h, label) {
  tabs_ = new Fl_Tabs(0, 0, kBuiltWidth, kTabBarHeight);
  tabs_->labelsize(12);
  // The tab groups are empty: the panels below them are what a tab shows.
  // They sit at the bar's lower edge so that the tabs are drawn on top.
  const char* const names[3] = {_("Simplex"), _("Receptor"), _("Compressor")};
  const char* const tips[3] = {
      _("Simplex is a simple tone mapping operator. Simplex produces poor contrast but is fast and hence used for "
        "an initial overview of the scene."),
      _("Receptor is a reasonably fast global tone mapping operator. Receptor produces smooth images for all "
        "possible parameter settings. However, concerning contrast and detail rendition Receptor is not "
        "comparable to Compressor."),
      _("Compressor is a locally acting tone mapping operator. Compressor implements a sophisticated algorithm "
        "yielding vivid, naturalistic looking results.")};
  for (int i = 0; i < 3; ++i) {
    // Zero-height groups that act only as selectable tab labels; all but the first start hidden.
    tab_[i] = new Fl_Group(0, kTabBarHeight, kBuiltWidth, 0, names[i]);
    tab_[i]->labelsize(12);
    tab_[i]->tooltip(tips[i]);
    tab_[i]->end();
    if (i > 0) tab_[i]->hide();
  }
  tabs_->end();
  tabs_->value(tab_[0]);

  simplex_ = new simplexMappingUI(0, kTabBarHeight, kBuiltWidth, 350);
  // Shifts the panel's direct children down by the bar height while the panel itself stays at y
  // 25; position() on a child group moves its own children with it.
  MoveChildrenBy(simplex_, 0, kTabBarHeight);
  receptor_ = new receptorMappingUI(0, kTabBarHeight, kBuiltWidth, 390);
  MoveChildrenBy(receptor_, 0, kTabBarHeight);
  receptor_->hide();
  compressor_ = new compressorMappingUI(0, kTabBarHeight, kBuiltWidth, 435);
  MoveChildrenBy(compressor_, 0, kTabBarHeight);
  compressor_->hide();

  // A parameter area taller than the room below the tabs would hide its last
  // rows without a scroll bar: it ends where the group ends.
  for (Fl_Scroll* area : {simplex_->parameterArea, receptor_->parameterArea, compressor_->parameterArea})
    if (area->y() + area->h() > h) {
      // Example: with h 460, an area starting at y 60 and 420 tall would end at 480, so it is cut
      // to 400 and the rest scrolls.
      area->resize(area->x(), area->y(), area->w(), h - area->y());
      // The groups above remember their children's sizes for later resizes.
      for (Fl_Group* group = area->parent(); group && group != this; group = group->parent()) group->init_sizes();
    }

  // A hidden 1 × 1 box near the lower right of the built layout is the resizable, so it decides
  // how the final resize distributes the change.
  resizeBox_ = new Fl_Box(411, 450, 1, 1, "resizable");
  resizeBox_->labeltype(FL_NO_LABEL);
  resizeBox_->hide();
  resizable(resizeBox_);
  end();
  resize(x, y, w, h);
}

OrvellineUI::~OrvellineUI() = default;

void OrvellineUI::MoveChildrenBy(Fl_Group* panel, int dx, int dy) {
  for (int i = 0; i < panel->children(); ++i) {
    Fl_Widget* child = panel->child(i);
    child->position(child->x() + dx, child->y() + dy);
  }
}

void OrvellineUI::Wire() {
  tabs_->callback(TabCallback, this);
  tabs_->when(FL_WHEN_CHANGED);
  // make_slot forwards each panel's emission to this group's signal, so listeners connect here
  // once; only the Compressor emits geometryChanged.
  simplex_->paramsChanged.connect(paramsChanged.make_slot());
  receptor_->paramsChanged.connect(paramsChanged.make_slot());
  compressor_->paramsChanged.connect(paramsChanged.make_slot());
  compressor_->geometryChanged.connect(geometryChanged.make_slot());
  for (OrvMappingBase* panel : {static_cast<OrvMappingBase*>(simplex_), static_cast<OrvMappingBase*>(receptor_),
                                static_cast<OrvMappingBase*>(compressor_)}) {
    panel->mappingChanged.connect(mappingChanged.make_slot());
    panel->autoRequested.connect(autoRequested.make_slot());
  }
  // Ends on the Simplex tab; selecting in code emits no paramsChanged, only a user's tab change
  // does.
  SelectOperator(kSimplex);
}

void OrvellineUI::TabCallback(Fl_Widget*, void* self) {
  auto* ui = static_cast<OrvellineUI*>(self);
  ui->ShowActivePanel();
  // A tab switch counts as a parameter change, so listeners recompute with the newly active
  // operator.
  ui->paramsChanged.emit();
}

void OrvellineUI::SelectOperator(int index) {
  // Any index other than kSimplex or kReceptor selects the Compressor; for example, -1 and 7 both
  // land there.
  tabs_->value(tab_[index == kSimplex ? kSimplex : index == kReceptor ? kReceptor : kCompressor]);
  ShowActivePanel();
}

void OrvellineUI::ShowActivePanel() {
  // Read once here, on the toolkit's thread: asking the tab bar changes it,
  // and render workers ask for the active panel all the time.
  Fl_Widget* selected = tabs_->value();
  // A selection matching neither the Compressor nor the Receptor tab falls back to Simplex.
  active_ = selected == tab_[kCompressor] ? kCompressor : selected == tab_[kReceptor] ? kReceptor : kSimplex;
  // Hiding all three before showing one leaves exactly one panel visible, whatever was visible
  // before.
  simplex_->hide();
  receptor_->hide();
  compressor_->hide();
  ActivePanel().show();
  redraw();
}

OrvMappingBase& OrvellineUI::ActivePanel() {
  return const_cast<OrvMappingBase&>(static_cast<const OrvellineUI*>(this)->ActivePanel());
}

const OrvMappingBase& OrvellineUI::ActivePanel() const {
  // Any index other than kReceptor or kCompressor returns the Simplex panel.
  switch (ActiveIndex()) {
    case kReceptor:
      return *receptor_;
    case kCompressor:
      return *compressor_;
  }
  return *simplex_;
}

void OrvellineUI::ResetAll() {
  simplex_->Reset();
  receptor_->Reset();
  compressor_->Reset();
  // Like Wire(), this ends on Simplex without emitting paramsChanged.
  SelectOperator(kSimplex);
}

void OrvellineUI::ApplyActive(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels,
                              bool overview) {
  ActivePanel().ApplyOperator(output, levels, overview);
}

void OrvellineUI::SetSourceStatistics(const orv::SourceStatistics& statistics) {
  receptor_->SetStatistics(statistics);
  compressor_->SetStatistics(statistics);
}

// True whenever Simplex or Receptor is active; with the Compressor active, true only while
// compressor_->AppliedIsShown() holds.
bool OrvellineUI::AnalysisIsCurrent() const { return ActiveIndex() != kCompressor || compressor_->AppliedIsShown(); }

orv::RenderParameters OrvellineUI::ActiveParameters() const {
  orv::RenderParameters p;
  // The panel index is cast straight to OperatorKind, so both must share their numbering.
  p.kind = static_cast<orv::OperatorKind>(ActiveIndex());
  // Both operators' parameters are stored whichever one is active; only the post-processing comes
  // from the active panel.
  p.receptor = receptor_->Parameters();
  p.compressor = compressor_->Parameters();
  p.post = ActivePanel().PostProcessing();
  return p;
}

void OrvellineUI::ShowParameters(const orv::RenderParameters& p) {
  // Only p.kind's panel takes its parameters, and Simplex has none to take.
  switch (p.kind) {
    case orv::OperatorKind::Receptor:
      receptor_->SetParameters(p.receptor);
      break;
    case orv::OperatorKind::Compressor:
      compressor_->SetParameters(p.compressor);
      break;
    case orv::OperatorKind::Simplex:
      break;
  }
  // The saturation goes to whichever panel is active now; this method does not switch to p.kind's
  // tab.
  OrvMappingBase& panel = ActivePanel();
  panel.saturationControl->value(p.post.saturation);
  panel.redraw();
}

orv::ToneMapper OrvellineUI::Snapshot() {
  using Levels = std::vector<OrvLevelImage>;
  orv::ToneMapper mapper;
  switch (ActiveIndex()) {
    case kReceptor:
      // Parameters and statistics are copied at this call, so later edits do not reach a render
      // already holding the mapper.
      mapper.apply = [parameters = receptor_->Parameters(), statistics = receptor_->Statistics()](
                         vigra::BasicImage<float>& output, const Levels& levels) {
        orv::ApplyReceptor(output, levels, parameters, statistics);
      };
      break;
    case kCompressor:
      // What the overview took, and a copy of its tables: outside the overview
      // the operator only reads them, and the next overview may rebuild the
      // panel's while a preview refines off the toolkit's thread.
      mapper.apply = [parameters = compressor_->AppliedParameters(), statistics = compressor_->Statistics(),
                      tables = std::make_shared<orv::CompressorTables>(compressor_->MutableTables())](
                         vigra::BasicImage<float>& output, const Levels& levels) {
        orv::ApplyCompressor(output, levels, parameters, statistics, *tables, false);
      };
      // Only the Compressor sets this flag; the other operators leave its default.
      mapper.readsFinerLevels = true;
      break;
    default:
      mapper.apply = [](vigra::BasicImage<float>& output, const Levels& levels) { orv::ApplySimplex(output, levels); };
  }
  mapper.curveTable = ActivePanel().SharedCurveTable();
  mapper.saturation = ActivePanel().Saturation();
  // Taken from the Receptor's statistics whatever operator is active; SetSourceStatistics() gives
  // the Receptor and the Compressor the same statistics.
  mapper.lightFloor = receptor_->Statistics().lightFloor;
  return mapper;
}

void OrvellineUI::LoadEnvelope(const nlohmann::ordered_json& document) {
  const nlohmann::ordered_json* operators = orv::ObjectMember(document, "Orvelline");
  // A document without an "Orvelline" object leaves the selection and every panel unchanged.
  if (!operators) return;
  if (const auto active = orv::StringMember(*operators, "Active")) {
    // An unknown name, for which OperatorIndex returns a negative value, keeps the current tab;
    // the tab is chosen before the panels load their values.
    if (const int index = orv::OperatorIndex(*active); index >= 0) SelectOperator(index);
  }
  simplex_->Load(*operators);
  receptor_->Load(*operators);
  compressor_->Load(*operators);
}

void OrvellineUI::AppendEnvelope(nlohmann::ordered_json& document) const {
  nlohmann::ordered_json operators = nlohmann::ordered_json::object();
  // Stored by name, which LoadEnvelope() maps back through OperatorIndex.
  operators["Active"] = orv::kOperatorNames[ActiveIndex()];
  simplex_->Save(operators);
  receptor_->Save(operators);
  compressor_->Save(operators);
  // Assigning replaces any "Orvelline" object already in the document.
  document["Orvelline"] = std::move(operators);
}
