object F_Settings: TF_Settings
  Left = 526
  Top = 148
  BorderStyle = bsDialog
  Caption = 'Настройка'
  ClientHeight = 182
  ClientWidth = 300
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 13
  object GroupBox1: TGroupBox
    Left = 0
    Top = 0
    Width = 300
    Height = 141
    Align = alClient
    Caption = 'Настройки'
    TabOrder = 0
    object Ed_SERVER: TEdit
      Left = 8
      Top = 47
      Width = 153
      Height = 22
      TabOrder = 0
      Text = 'localhost'
    end
    object Ed_BASE: TEdit
      Left = 8
      Top = 73
      Width = 153
      Height = 21
      Hint = 
        'Путь и название файла базы'#13#10'Пример: BASE.GDB'#13#10'Пример: D/BASA/BA' +
        'SE.GDB'
      ParentShowHint = False
      ShowHint = True
      TabOrder = 1
      Text = 'BASE.GDB'
    end
    object BB_BASE: TBitBtn
      Left = 168
      Top = 72
      Width = 122
      Height = 25
      Hint = 'Проверка соединения '#13#10'с указаной базой'
      Caption = 'Подключ. к БД'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ParentFont = False
      ParentShowHint = False
      ShowHint = True
      TabOrder = 2
      OnClick = BB_BASEClick
      Glyph.Data = {
        76010000424D7601000000000000760000002800000020000000100000000100
        0400000000000001000000000000000000001000000010000000000000000000
        80000080000000808000800000008000800080800000C0C0C000808080000000
        FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF00DDDDDDDDDD22
        22DDDDDDDFFFFF8888FDDDDD0000002AA2DDDDDF8888888888FFDD00333332AA
        AA2DDD8888888888888FD033BBBBB22AA22DD888DFFFF888888DD03B0000002A
        A2DDD88F8888888888FDD0033333332222DDD8888888888888FDD033BBBBBBB3
        30DDD888DFFFFFF888FDD03B0000000B30DDD88F8888888F88FFD00333333333
        300DD88888888888888DD033BBBBBBB330DDD888DFFFFFF888FDD03B0000000B
        30DDD88F8888888D88FDD00BBBBBBBBB00DDD88DDDDDDDDD88FDD0BBBBBBBBBB
        B0DDD8DFFDDDDDDDF8DDDD00BBBBBBB00DDDDD88DFFFFFF88DDDDDDD0000000D
        DDDDDDDD8888888DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD}
      NumGlyphs = 2
    end
    object BB_FBInstall: TBitBtn
      Left = 17
      Top = 19
      Width = 110
      Height = 25
      Hint = 'Проверка настроен ли '#13#10'сервер FaerBird'
      Caption = 'FB установка'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ParentFont = False
      ParentShowHint = False
      ShowHint = True
      TabOrder = 3
      OnClick = BB_FBInstallClick
      Glyph.Data = {
        76010000424D7601000000000000760000002800000020000000100000000100
        0400000000000001000000000000000000001000000010000000000000000000
        80000080000000808000800000008000800080800000C0C0C000808080000000
        FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF00DDD000000000
        0DDDDDD8888888888FDDDDD0888888880DDDDDD8888888888FDDDDD0F7777778
        0DDDDDD8FDFFFFF88FDDDDD0F00000080DDDDDD8F88888888FDDDDD0F7777778
        0DDDDDD8FDDDDDD88FDDDDD0F77777780DDDDDD8FDDDDDF88FDDDDD0F7777A78
        0DDDDDD8FDDDD8D88FFDDDD0F777777899DDDDD8FDDDDDD888DFDDD0F7777789
        BB9DDDD8FDFFFF88FD8DDDD0F0000089BBB9DDD8F8888888FFD8DDD0F7777789
        9BB9DDD8FDFFFF888FD8DDD0F00000809B9DDDD8F88888888F8FDDD0F7777780
        9B9DDDD8FDDDDD888D8DDDD0FFFFFF80D9DDDDD8FFFFFF88D8DDDDD00000000D
        DDDDDDD88888888DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD}
      NumGlyphs = 2
    end
    object M_Messech: TMemo
      Left = 8
      Top = 98
      Width = 281
      Height = 35
      Ctl3D = False
      Lines.Strings = (
        '')
      ParentCtl3D = False
      ReadOnly = True
      TabOrder = 4
    end
    object BB_FBCheck: TButton
      Left = 134
      Top = 19
      Width = 156
      Height = 25
      Caption = 'Проверить службу FB'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ParentFont = False
      TabOrder = 5
      OnClick = BB_FBCheckClick
    end
    object BB_Services: TBitBtn
      Left = 169
      Top = 47
      Width = 121
      Height = 25
      Hint = 'Показать диспечер служб'
      Caption = 'Службы'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ParentFont = False
      ParentShowHint = False
      ShowHint = True
      TabOrder = 6
      OnClick = BB_ServicesClick
      Glyph.Data = {
        F6000000424DF600000000000000760000002800000010000000100000000100
        0400000000008000000000000000000000001000000010000000000000000000
        80000080000000808000800000008000800080800000C0C0C000808080000000
        FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF00DDDDDDDDDDDD
        DDDDDDDDDDD00DDDDDDDDDD00D0770D00DDDDD077077770770DDDD0777777777
        80DDDDD0777887770DDDD0077780087770DD0777780DD087770D0777780DD087
        770DD0077780087770DDDDD0777887770DDDDD077777777780DDDD0770777707
        70DDDDD00D0770D00DDDDDDDDDD00DDDDDDDDDDDDDDDDDDDDDDD}
    end
  end
  object Panel1: TPanel
    Left = 0
    Top = 141
    Width = 300
    Height = 41
    Align = alBottom
    TabOrder = 1
    object BB_Load: TBitBtn
      Left = 8
      Top = 8
      Width = 81
      Height = 25
      Caption = 'Загрузить'
      TabOrder = 0
      OnClick = BB_LoadClick
      Glyph.Data = {
        76010000424D7601000000000000760000002800000020000000100000000100
        0400000000000001000000000000000000001000000010000000000000000000
        80000080000000808000800000008000800080800000C0C0C000808080000000
        FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF00DDDDDDDDDDDD
        DDDDDFFFFFFFFFFFFDDD000000000000DDDD888888888888FFDD003333333333
        0DDD8888888888888FDD0033333333330DDD8888888888888FFD0F0333333333
        30DD8F888888888888FF0B0333333333330D8F8888888888888F0FB033333333
        33308FD88888888888880BFB0000000000DD8FDD8888888888DD0FBBBBBBBBB0
        DDDD8FDDDDFFFFF8FDDD0BFBB0000000DDDD8FDDD8888888DDDD0BBB0DDDDDDD
        DDDD8DFF8DDDDDDDDFFFD000DDDDDDDDCCCDD888DDDDDDDD888FDDDDDDDDDDDD
        DCCDDDDDDDDDDFDDD88FDDDDDDDDCDDDCDCDDDDDDDDD8DFF8D8DDDDDDDDDDCCC
        DDDDDDDDDDDDD888DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD}
      NumGlyphs = 2
    end
    object BB_Close: TBitBtn
      Left = 216
      Top = 8
      Width = 75
      Height = 25
      Caption = '&Выйти'
      TabOrder = 1
      Kind = bkClose
    end
    object BB_Save: TBitBtn
      Left = 96
      Top = 8
      Width = 89
      Height = 25
      Caption = 'Сохранить'
      TabOrder = 2
      OnClick = BB_SaveClick
      Glyph.Data = {
        76010000424D7601000000000000760000002800000020000000100000000100
        0400000000000001000000000000000000001000000010000000000000000000
        80000080000000808000800000008000800080800000C0C0C000808080000000
        FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF00DDDDDDDDDDDD
        DDDDDDDFFFFFFFFFFFFFDD0000000000000DDD8888888888888FD0440F00FFFF
        040DD8888F88FDDD888FD0440F00FFFF040DD8888F88FDDD888FD0440F00FFFF
        040DD8888F88DDDD888FD0440FFFFFFF040DD8888FFFFFFF888FD04400000000
        440DD88888888888888FD04444444444440DD88888888888888FD04440000004
        440DD88888888888888FD0440FFFFFF0440DD8888FDDDDD8888FD0440FFFFFF0
        440DD8888FDDDDD8888FD0440FFFFFF0440DD8888FDDDDD8888FD0440FFFFFF0
        440DD8888FDDDDD8888FD0440FFFFFF0770DD8888FFFFFF8FF8FD00000000000
        000DD88888888888888DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD}
      NumGlyphs = 2
    end
  end
  object IBDbase: TpFIBDatabase
    DBName = 'localhost:/BASE.GDB'
    DBParams.Strings = (
      'user_name=SYSDBA'
      'lc_ctype=WIN1251')
    DefaultTransaction = IBTransRead
    DefaultUpdateTransaction = IBTransaction
    SQLDialect = 1
    Timeout = 0
    UpperOldNames = True
    AliasName = 'SYSDBA'
    WaitForRestoreConnect = 0
    Left = 200
    Top = 8
  end
  object IBTransaction: TpFIBTransaction
    DefaultDatabase = IBDbase
    TimeoutAction = TARollback
    TRParams.Strings = (
      'write'
      'nowait'
      'concurrency')
    TPBMode = tpbDefault
    Left = 232
    Top = 8
  end
  object IBTransRead: TpFIBTransaction
    DefaultDatabase = IBDbase
    TimeoutAction = TARollback
    TRParams.Strings = (
      'read'
      'nowait'
      'read_committed'
      'rec_version')
    TPBMode = tpbDefault
    Left = 264
    Top = 8
  end
  object IBQuery: TpFIBDataSet
    UpdateRecordTypes = [cusUnmodified, cusModified, cusInserted, cusDeleted]
    SelectSQL.Strings = (
      'SELECT'
      '    ID,'
      '    NAME,'
      '    INT_VAL,'
      '    CUR_VAL,'
      '    STR_VAL'
      'FROM'
      '    PARAMETR ')
    Transaction = IBTransRead
    Database = IBDbase
    UpdateTransaction = IBTransaction
    Left = 200
    Top = 40
  end
  object DataSource1: TDataSource
    DataSet = IBQuery
    Left = 232
    Top = 40
  end
end
