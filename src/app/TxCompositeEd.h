#pragma once

// The composite designer: the program's working window. The user names a composite, picks
// materials, gives each a thickness and adds it as a layer to the layer table (outermost
// first); after every change the composite is recalculated and its overall thickness, heat
// transfer coefficient, mean heat capacity and resistance fraction are shown. Composites are
// read from and written to composition.dat, both databases can be edited as text, and every
// number can be shown in metric or imperial units.
//
// The data work (the table's columns, the materials database, reading, writing and refreshing
// composites, the calculation) is CompositeData's, shared with strativo-calc; this window holds
// the controls, puts what it reads into the table and, once per change, reads every row back
// from the table's cells into that one calculation (CalcLayerTable), so that each column's
// display rounding is in the results.
//
// One designer is created at start-up and hidden between showings; "Build Wall" shows it
// modally. Each showing rereads the composite named in the name field.

#include "CompositeData.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QKeyEvent;
class QStatusBar;
class QToolBar;
class QToolButton;
class TFmtEdit;
class TFmtEditLabel;
class TxColGrid;
class TxCustomGrid;
class TxDrawGrid;

class TCompositeEdForm : public QDialog
{
    Q_OBJECT

public:
    // The modal results.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    // The designer over the databases in `dataFolder` (ending with "/"), the shared data folder
    // unless given. Sets up the layer table, restores the settings and reads the composite
    // names.
    explicit TCompositeEdForm(QWidget *parent = nullptr);
    TCompositeEdForm(const std::string &dataFolder, QWidget *parent);
    ~TCompositeEdForm() override;

    std::string CompositesFile() const { return m_dataFolder + "composition.dat"; }
    std::string MaterialsFile() const { return m_dataFolder + "materials.dat"; }

    // --- State --------------------------------------------------------------------------------

    bool Modified() const { return m_modified; }
    int LastLayer() const { return m_lastLayer; }
    const std::vector<std::string> &MaterialNames() const { return m_materialNames; }
    const std::vector<std::string> &CompositeNames() const { return m_compositeNames; }
    // The latest totals and the working values of the layer in hand.
    double TotalR() const { return m_totalR; }
    double TotalC() const { return m_totalC; }
    double TotalL() const { return m_totalL; }
    double LayerL() const { return m_layerL; }
    double LayerK() const { return m_layerK; }
    double LayerR() const { return m_layerR; }
    double LayerRo() const { return m_layerRo; }
    double LayerCp() const { return m_layerCp; }

    // --- Controls -----------------------------------------------------------------------------

    TFmtEdit *NameEd() const { return m_nameEd; }
    QLineEdit *EdLayer() const { return m_edLayer; }
    QToolButton *SpeedButton1() const { return m_speedButton1; }
    TFmtEdit *ThicknessEd() const { return m_thicknessEd; }
    QToolButton *AddBtn() const { return m_addBtn; }
    TFmtEdit *LoEd() const { return m_loEd; }
    TFmtEdit *UoEd() const { return m_uoEd; }
    TFmtEdit *CpEd() const { return m_cpEd; }
    TFmtEdit *RFractEd() const { return m_rFractEd; }
    TxColGrid *WallGrid() const { return m_wallGrid; }
    QMenu *GridPopup() const { return m_gridPopup; }
    QMenu *UnitsPopup() const { return m_unitsPopup; }
    QString StatusText() const;
    // A tool bar button by its name ("ReadBtn").
    QToolButton *ToolButton(const QString &name) const;

    // --- Operations ---------------------------------------------------------------------------

    void ReadCompositeNames();
    void ReadMaterialNames();
    // The layer's material values from the material named in the layer field, for the thickness
    // LayerL; GetMaterial first takes the material's default thickness.
    void GetLayerProperties();
    void GetMaterial();
    // Loads the composite into the layer table and recalculates. A layer line that cannot be
    // read raises its error after the rows before it were put into the table.
    void ReadComposite(const std::string &name);
    // Stores the composite shown under the name in the name field ("Noname" when empty).
    void WriteComposite();
    // Reads, recalculates and writes back every composite, in sorted order, in one change of
    // the file; the table then shows the last one.
    void RefreshAllComposites();
    // The picker's status text for a material.
    std::string MaterialSummary(const std::string &name);
    // Stores the text of an open cell editor into its cell (OnDoSetData included).
    void StoreCellEdit();
    void AddLayerRow();
    void PutLayer(int row);
    void NumberRows();
    void ClearLayers();
    // Reads the rows once, calculates them once (CalcLayerTable), writes each row's R into its
    // R cell and shows the results; the last row's values become the layer in hand.
    void CalcComposite();
    void LoadSettings();
    void SaveSettings();

    // Every close runs the close query and then saves the settings.
    void done(int result) override;
    void reject() override;

public slots:
    void UnitsBtnClick();
    void Metric1Click();
    void Imperial1Click();
    void ClearBtnClick();
    void ReadBtnClick();
    void WriteBtnClick();
    void EditBtnClick();
    void RefreshBtnClick();
    void MaterialBtnClick();
    void CancelBtnClick();
    void AcceptBtnClick();
    void SpeedButton1Click();
    void AddBtnClick();
    void Delete1Click();
    void ClearGrid1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreateControls();
    void FormCreate();
    void FormActivate();
    // Gives whether the window may close.
    bool FormCloseQuery();
    // Before the table is replaced by other composites: when it has unsaved changes, asks
    // whether to save them (Yes writes with the name checks, No gives them up, Cancel keeps
    // them). Gives whether the table may be replaced.
    bool SaveBeforeReplacing();
    void FormClose();
    // Gives true when the key was consumed.
    bool FormKeyDown(QWidget *focused, int key);
    // F4 or Alt+Down, which open the material picker from the layer field.
    static bool OpensMaterialPicker(const QKeyEvent &key);
    // Enter in the table's cell editor; gives true when the key was consumed.
    bool TableCellKey(QWidget *focused, bool enter);
    void ThicknessEdExit();

    void WallGridDoSetData(int col, int row);
    void WallGridRowMoved(int from, int to);
    void WallGridClick();
    void WallGridExit();
    void WallGridMouseDown(Qt::MouseButton button, int x, int y);
    void WallGridKeyDown(int &key);

    // The materials database of this showing, opened when first needed.
    TMaterialsDatabase &Materials();
    const TNumField &ColumnField(int column) const;
    // The display units of every field and column, for the refresh.
    void CopyUnitsTo(TDesignerUnits &units) const;
    // Puts the layers read into the table (Read's steps after clearing) and gives the reading's
    // error, if it has one, without throwing it.
    void PutReading(const TCompositeReading &reading);
    // The missing-materials report and the notes of a reading.
    void ReportReading(const TCompositeReading &reading);
    void ShowMissing(const std::vector<std::string> &missing);
    // A material's values with those that are not finite numbers reported and taken as 0.
    TMaterial CheckedMaterial(const std::string &name);
    // The layer in hand takes the material's values for the thickness LayerL.
    void TakeLayerProperties(const TMaterial &material);
    void SetUnitSystem(bool metric);
    // The values of a data row as its cells show them, in base units.
    WallLayer RowValues(int row);
    // The names as the files give them, kept beside the fields that show them.
    void SetLayerName(const std::string &name);
    std::string LayerName() const;
    void SetCompositeName(const std::string &name);
    std::string CompositeName() const;
    // What the designer put into a data row (its material's name and values), while the row
    // still shows that name; null for a row it did not fill.
    const TLayerSource *RowSource(int row) const;
    // A data row as it is stored: the name, the held thickness and the material's values.
    TLayerSource RowLayer(int row);
    int DataRowCount() const;
    void ShowMessage(const QString &text);

    std::string m_dataFolder;

    QToolBar *m_toolBar1 = nullptr;
    TFmtEdit *m_nameEd = nullptr;
    QLineEdit *m_edLayer = nullptr;
    QToolButton *m_speedButton1 = nullptr;
    TFmtEdit *m_thicknessEd = nullptr;
    TFmtEditLabel *m_thickLabel = nullptr;
    QToolButton *m_addBtn = nullptr;
    TFmtEdit *m_loEd = nullptr;
    TFmtEdit *m_uoEd = nullptr;
    TFmtEdit *m_cpEd = nullptr;
    TFmtEdit *m_rFractEd = nullptr;
    TFmtEditLabel *m_oThickLabel = nullptr;
    TFmtEditLabel *m_htcLabel = nullptr;
    TFmtEditLabel *m_mhcLabel = nullptr;
    TxColGrid *m_wallGrid = nullptr;
    QStatusBar *m_statusBar1 = nullptr;
    QLabel *m_statusText = nullptr;
    QMenu *m_gridPopup = nullptr;
    QMenu *m_unitsPopup = nullptr;

    std::unique_ptr<TMaterialsDatabase> m_materials;
    // The names shown in the layer and name fields, as the files give them (bytes).
    std::string m_layerName;
    std::string m_compositeName;
    // The sources the rows' description cells point at; freed when the table is cleared.
    std::vector<std::unique_ptr<TLayerSource>> m_rowSources;
    std::vector<std::string> m_materialNames;
    std::vector<std::string> m_compositeNames;
    int m_lastLayer = 0;
    bool m_modified = false;
    bool m_closing = false;
    // Set while the designer moves rows itself (removing a row), which is no user's drag.
    bool m_ownRowMoves = false;
    bool m_filtering = false;

    double m_totalR = 0;
    double m_totalC = 0;
    double m_totalL = 0;
    double m_layerL = 0;
    double m_layerK = 0;
    double m_layerR = 0;
    double m_layerRo = 0;
    double m_layerCp = 0;
};

// The program's composite designer while it exists.
extern TCompositeEdForm *CompositeEdForm;
