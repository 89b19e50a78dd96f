#N vp©t#N vpatcher 10 20 3cher 10 20 310 420;
#P newex 30»40! ƒ60 196617 loadba=N vpatcher 0 0 100 100;
#N vpatcheng;
#P;
#r 5 5 50 50;
#P newex 1 1 40 196617 t b;
#P pop;‡
#P newex P po2 1 40 166617 p suÿÿÿÿÿÿÿÿatcµher 1 12;
 # 2P pop;
#P connect 9 0 a 0p;
;
#P user;
#P pop;
#P popÈ
