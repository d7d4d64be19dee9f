/*
 * Keeps one panel per tone-mapping operator and sends work to the one named by `active`. The
 * panels are built detached from any open widget group. Active(), Snapshot() and both Apply
 * methods read `active` on every call, so changing it redirects them at once. Snapshot() packs the
 * active operator's settings into a ToneMapper for render workers. ApplyOverview() turns on pole
 * recomputation for the Compressor only for the length of its call.
 */
#include "dialog/OperatorChoice.h"

#include <FL/Fl_Group.H>

#include "compressor/CompressorOperator.h"
#include "mapping/ReceptorOperator.h"
#include "mapping/SimplexOperator.h"

namespace orv {

OperatorChoice::OperatorChoice() {
  // Panels of their own, not children of whatever group happens to be open.
  Fl_Group* open = Fl_Group::current();
  // Reset before each panel, because constructing an FLTK group can leave that group current, and
  // the next panel would then nest inside it.
  Fl_Group::current(nullptr);
  simplex_ = std::make_unique<simplexMappingUI>(0, 25, 416, 350);
  Fl_Group::current(nullptr);
  receptor_ = std::make_unique<receptorMappingUI>(0, 25, 416, 390);
  Fl_Group::current(nullptr);
  compressor_ = std::make_unique<compressorMappingUI>(0, 25, 416, 390);
  // Restores the group that was open on entry, so the caller keeps adding widgets where it was.
  Fl_Group::current(open);
  // Every panel has a table from the start, whichever becomes active.
  for (OrvMappingBase* panel : {static_cast<OrvMappingBase*>(simplex_.get()),
                                static_cast<OrvMappingBase*>(receptor_.get()),
                                static_cast<OrvMappingBase*>(compressor_.get())})
    panel->RebuildCurveTable();
}

OperatorChoice::~OperatorChoice() = default;

OrvMappingBase& OperatorChoice::Active() {
  // The non-const overload reuses the const switch; the const_cast only removes the constness the
  // inner call added.
  return const_cast<OrvMappingBase&>(static_cast<const OperatorChoice*>(this)->Active());
}

const OrvMappingBase& OperatorChoice::Active() const {
  // Any value other than Receptor or Compressor ends at the Simplex panel, so a panel is always
  // returned.
  switch (active) {
    case OperatorKind::Receptor: return *receptor_;
    case OperatorKind::Compressor: return *compressor_;
    case OperatorKind::Simplex: break;
  }
  return *simplex_;
}

// Simplex takes no statistics, so only these two panels receive them.
void OperatorChoice::SetSourceStatistics(const SourceStatistics& statistics) {
  receptor_->SetStatistics(statistics);
  compressor_->SetStatistics(statistics);
}

ToneMapper OperatorChoice::Snapshot() {
  ToneMapper mapper;
  switch (active) {
    case OperatorKind::Simplex:
      mapper.apply = [](vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels) {
        ApplySimplex(output, levels);
      };
      break;
    case OperatorKind::Receptor:
      // Parameters and statistics are copied when Snapshot() runs, so later edits in the panel do
      // not reach a render already holding this mapper.
      mapper.apply = [parameters = receptor_->Parameters(), statistics = receptor_->Statistics()](
                         vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels) {
        ApplyReceptor(output, levels, parameters, statistics);
      };
      break;
    case OperatorKind::Compressor:
      // What the overview took, and its tables: outside the overview the
      // operator only reads them.
      mapper.apply = [parameters = compressor_->AppliedParameters(), statistics = compressor_->Statistics(),
                      tables = &compressor_->MutableTables()](vigra::BasicImage<float>& output,
                                                              const std::vector<OrvLevelImage>& levels) {
        ApplyCompressor(output, levels, parameters, statistics, *tables, false);
      };
      break;
  }
  // The curve table and saturation come from the same panel the switch chose, since both read
  // `active`.
  mapper.curveTable = Active().SharedCurveTable();
  mapper.saturation = Active().Saturation();
  return mapper;
}

void OperatorChoice::ApplyActive(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels) {
  Active().ApplyOperator(output, levels, false);
}

void OperatorChoice::ApplyOverview(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels,
                                   bool recomputePoles) {
  // Set only around this call, so ApplyActive() never recomputes poles; it is set on the
  // Compressor even when another operator is active.
  compressor_->SetRecomputePoles(recomputePoles);
  Active().ApplyOperator(output, levels, true);
  compressor_->SetRecomputePoles(false);
}

}  // namespace orv
