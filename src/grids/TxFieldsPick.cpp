#include "TxFields.h"

#include "TxUnitsForm.h"

#include <memory>

namespace {

// Lets the units picker read and set a numeric field's display unit.
class NumFieldPick : public TUnitsPickField
{
public:
    explicit NumFieldPick(TNumField &field) : m_field(field) {}
    TUnitsType PickUnitsType() const override { return m_field.UnitsType(); }
    int PickUnitsValue() const override { return m_field.UnitsValue(); }
    void SetPickUnitsValue(int index) override { m_field.SetUnitsValue(index); }

private:
    TNumField &m_field;
};

} // namespace

// --- Choosing units -------------------------------------------------------------------------

void PickFieldUnits(QObject *grid, int index, int x, int y, TField &field)
{
    auto *numField = dynamic_cast<TNumField *>(&field);
    if (!numField || numField->UnitsType() == utNone)
        return;

    NumFieldPick pick(*numField);
    // Owned by no window, like every short-lived picker; destroyed on return or on an error.
    auto picker = std::make_unique<TUnitsForm>();
    picker->move(x, y);
    picker->SetFieldMode(true);
    picker->SetNumField(&pick);
    picker->FillList();

    const auto apply = [&] {
        if (auto *target = dynamic_cast<TFieldUnitsTarget *>(grid))
            target->ApplyFieldUnits(index, field);
    };
    try {
        picker->exec();
    } catch (...) {
        apply();
        throw;
    }
    apply();
}
